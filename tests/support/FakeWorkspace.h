#pragma once

#include "platform/workspace/Workspace.h"

#include <memory>

#include <QStringList>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// A workspace that answers from its fields and records what it was asked. Its open completion
// runs on a thread of its own, as the platform's may, with `launchError` if one is set.
class FakeWorkspace : public Workspace {
public:
    ~FakeWorkspace() override;

    std::optional<QString> excelLocation;
    // What Excel's bundle states as its version, as the system reads it.
    std::optional<QString> excelVersion;
    bool running = false;
    // How long asking whether Excel runs takes: a stand-in for a slow action.
    std::chrono::milliseconds answerDelay{0};
    std::optional<PlatformError> launchError;
    // Whether asking if Excel runs throws, as an action that fails unexpectedly would.
    bool throwWhenAskedIfRunning = false;

    mutable std::atomic<int> runningQueries = 0;
    mutable QStringList opened; // locations asked to open, in order

    std::optional<QString> applicationLocation(const QString &bundleIdentifier) const override;
    std::optional<QString> applicationVersion(const QString &location) const override;
    bool isRunning(const QString &bundleIdentifier) const override;
    void openApplication(const QString &location, OpenCompletion completion) const override;

    // Waits until every completion has been called.
    void finishLaunches();

private:
    mutable std::vector<std::thread> launches_;
};

class InstallerModel;
class TempHome;

// The model over `home`, with Excel found (version 16.92, not running) and the manifest shipped.
std::shared_ptr<InstallerModel> modelWithExcel(const TempHome &home);
