#pragma once

#include "platform/workspace/Workspace.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <optional>

// Records the completions of Workspace::openApplication() as they arrive, from any thread.
struct Completions {
    QSemaphore arrived;
    std::atomic<int> count = 0;
    std::atomic<int> onMainThread = 0;
    std::optional<PlatformError> error;

    // Asks `workspace` to open `location`, and waits up to `waitMs` for the completion.
    bool open(const Workspace &workspace, const QString &location, int waitMs = 10000)
    {
        workspace.openApplication(location, [this](std::optional<PlatformError> result) {
            error = std::move(result);
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                ++onMainThread;
            ++count;
            arrived.release();
        });
        return arrived.tryAcquire(1, waitMs);
    }
};
