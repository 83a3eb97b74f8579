#pragma once

#include "engine/ExcelInstaller.h"
#include "platform/workspace/Workspace.h"

#include <QObject>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

// Everything the installer window shows, and the actions behind its buttons. Lives on the
// main thread; held by shared_ptr so that a pending launch of Excel can keep it alive.
class InstallerModel : public QObject, public std::enable_shared_from_this<InstallerModel> {
    Q_OBJECT

public:
    static const QString excelBundleIdentifier;

    // Runs the start-up: finds Excel, reads the resource manifest at `manifestResource` (none:
    // the resource is missing) and builds the installer over Excel's folders under `home`.
    static std::shared_ptr<InstallerModel> create(std::shared_ptr<Workspace> workspace,
                                                  std::optional<QString> manifestResource,
                                                  const QString &home);

    const QString &headline() const { return headline_; }
    const QString &message() const { return message_; }
    bool installed() const { return installed_; }
    bool completed() const { return completed_; }
    bool failed() const { return failed_; }
    const std::optional<ExcelInstaller> &installer() const { return installer_; }
    const std::optional<QString> &excelURL() const { return excelURL_; }

    // Asked anew on every read.
    bool excelRunning() const;

    // Never throw: every failure ends in fail().
    void install();
    void remove();
    void openExcel();
    // Writes what a support desk needs to know first to the support log: versions, the system,
    // where Excel is, whether the add-in is installed.
    void logStartFacts() const;
    void fail(const std::exception &error);

signals:
    // Fired before every write of a published value, even one that does not change it.
    void objectWillChange();

private:
    InstallerModel(std::shared_ptr<Workspace> workspace,
                   const std::optional<QString> &manifestResource, const QString &home);

    template <typename T> void write(T &field, T value);
    void failAndLookAgain(const std::exception &error);

    std::shared_ptr<Workspace> workspace_;
    QString headline_;
    QString message_;
    bool installed_ = false;
    bool completed_ = false;
    bool failed_ = false;
    std::optional<ExcelInstaller> installer_;
    std::optional<QString> excelURL_;
};
