#include "model/InstallerModel.h"

#include "engine/InstallerFailure.h"
#include "manifest/InstallerRelease.h"
#include "platform/Logging.h"
#include "platform/files/FileError.h"

#include <QSysInfo>
#include <cstring>

const QString InstallerModel::excelBundleIdentifier = QString::fromUtf16(excelBundleId);

namespace {

const QString failureHeadline = QStringLiteral("Не удалось настроить подключение");

} // namespace

std::shared_ptr<InstallerModel> InstallerModel::create(std::shared_ptr<Workspace> workspace,
                                                       std::optional<QString> manifestResource,
                                                       const QString &home)
{
    return std::shared_ptr<InstallerModel>(
        new InstallerModel(std::move(workspace), manifestResource, home));
}

InstallerModel::InstallerModel(std::shared_ptr<Workspace> workspace,
                               const std::optional<QString> &manifestResource, const QString &home)
    : workspace_(std::move(workspace)), headline_(QStringLiteral("Помощник в вашем Excel")),
      message_(QStringLiteral("Подключите Бримо, чтобы обсуждать таблицы и работать с ними "
                              "прямо в Excel."))
{
    excelURL_ = workspace_->applicationLocation(excelBundleIdentifier);
    if (manifestResource)
        installer_ = ExcelInstaller::forHome(home, *manifestResource);
    if (installer_)
        write(installed_, installer_->isInstalled());
    if (!excelURL_) {
        write(headline_, QStringLiteral("Сначала установите Excel"));
        write(message_, QStringLiteral("Нужен Microsoft Excel для Mac с поддержкой ExcelApi 1.12. "
                                       "После установки Excel запустите этот установщик ещё раз."));
        write(failed_, true);
    }
}

template <typename T> void InstallerModel::write(T &field, T value)
{
    emit objectWillChange();
    field = std::move(value);
}

bool InstallerModel::excelRunning() const
{
    return workspace_->isRunning(excelBundleIdentifier);
}

void InstallerModel::logStartFacts() const
{
    qCInfo(installerLog, "installer %s; manifest %s, sha256 %s",
           qUtf8Printable(InstallerRelease::version), qUtf8Printable(InstallerRelease::version),
           qUtf8Printable(InstallerRelease::manifestSha256));
    // Which half of a universal program runs: the one built for the architecture it names.
    qCInfo(excelLog, "system: %s (%s %s, %s); Qt %s; the program runs as %s",
           qUtf8Printable(QSysInfo::prettyProductName()), qUtf8Printable(QSysInfo::kernelType()),
           qUtf8Printable(QSysInfo::kernelVersion()),
           qUtf8Printable(QSysInfo::currentCpuArchitecture()), qVersion(),
           qUtf8Printable(QSysInfo::buildCpuArchitecture()));
    if (excelURL_)
        qCInfo(
            excelLog, "Excel: %s, version %s", qUtf8Printable(Logging::shown(*excelURL_)),
            qUtf8Printable(
                workspace_->applicationVersion(*excelURL_).value_or(QStringLiteral("not stated"))));
    else
        qCInfo(excelLog, "Excel: not found");
    qCInfo(installerLog, "the add-in's manifest: %s",
           !installer_  ? "missing from the installer"
           : installed_ ? "this release's is installed"
                        : "this release's is not installed");
}

void InstallerModel::fail(const std::exception &error)
{
    // A warning: the Mac's unified log keeps those on disk, where it keeps info in memory only.
    // The message names the file only; the line adds where it is.
    if (const auto *fileError = dynamic_cast<const FileError *>(&error))
        qCWarning(installerLog, "failed: %s (errno %d: %s) at %s", error.what(), fileError->code(),
                  fileError->code() ? std::strerror(fileError->code()) : "no call failed",
                  qUtf8Printable(Logging::shown(fileError->path())));
    else
        qCWarning(installerLog, "failed: %s", error.what());
    const auto *userFacing = dynamic_cast<const UserFacingError *>(&error);
    write(headline_, failureHeadline);
    // Anything else (running out of memory, say) has no text fit to show.
    write(message_, userFacing ? userFacing->text()
                               : QStringLiteral("В установщике произошла непредвиденная ошибка. "
                                                "Повторите попытку."));
    write(failed_, true);
}

// A failure can come after the change took place (a folder sync that failed): the window then
// offers the action that fits what is on the disk. Only what the disk says counts: where it
// cannot be read either (macOS refusing access, say), what was known stays, and with it the
// controls to try again.
void InstallerModel::failAndLookAgain(const std::exception &error)
{
    fail(error);
    const std::optional<bool> installed = installer_->isInstalledAsFarAsKnown();
    if (!installed)
        return;
    write(installed_, *installed);
    if (completed_ && !*installed)
        write(completed_, false); // "Открыть Excel" only while there is something to open
}

void InstallerModel::install()
{
    if (!installer_) {
        fail(InstallerFailure(QStringLiteral("В установщике отсутствует файл подключения.")));
        return;
    }
    qCInfo(installerLog, "install: started");
    try {
        installer_->install();
    } catch (const std::exception &error) {
        failAndLookAgain(error);
        return;
    }
    qCInfo(installerLog, "install: done");
    write(installed_, true);
    write(completed_, true);
    write(failed_, false);
    write(headline_, QStringLiteral("Подключение настроено"));
    write(message_, excelRunning()
                        ? QStringLiteral("Сохраните книги, полностью закройте Excel и откройте его "
                                         "снова. Затем выберите Бримо в меню надстроек.")
                        : QStringLiteral("Откройте Excel и выберите Бримо в меню надстроек. Затем "
                                         "войдите в кабинет и выберите модель."));
}

void InstallerModel::remove()
{
    // The window offers removal only while the add-in is installed, which needs an installer.
    if (!installer_)
        return;
    qCInfo(installerLog, "remove: started");
    try {
        installer_->remove();
    } catch (const std::exception &error) {
        failAndLookAgain(error);
        return;
    }
    qCInfo(installerLog, "remove: done");
    write(installed_, false);
    write(completed_, false);
    write(failed_, false);
    write(headline_, QStringLiteral("Подключение удалено"));
    write(message_, QStringLiteral("Изменение вступит в силу после перезапуска Excel. Подключить "
                                   "помощника снова можно здесь же."));
}

void InstallerModel::openExcel()
{
    qCInfo(installerLog, "open Excel: started");
    if (excelRunning()) {
        qCInfo(installerLog, "open Excel: Excel is running; the user is asked to restart it");
        write(message_, QStringLiteral("Excel уже открыт. Сохраните книги, полностью закройте "
                                       "Excel и запустите его снова — установщик не закрывает "
                                       "ваши книги."));
        return;
    }
    if (!excelURL_)
        return;
    qCInfo(installerLog, "open Excel: asked the system to open %s",
           qUtf8Printable(Logging::shown(*excelURL_)));
    workspace_->openApplication(
        *excelURL_, [self = shared_from_this()](std::optional<PlatformError> error) mutable {
            // On the workspace's thread: touch nothing here. The posted job takes the model's
            // reference along, so the last one is always dropped on the main thread.
            InstallerModel *model = self.get();
            QMetaObject::invokeMethod(
                model,
                [self = std::move(self), error = std::move(error)] {
                    if (error)
                        self->fail(*error);
                },
                Qt::QueuedConnection);
        });
}
