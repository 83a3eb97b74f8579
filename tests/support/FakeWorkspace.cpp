#include "FakeWorkspace.h"

#include "TempHome.h"
#include "TestManifests.h"
#include "model/InstallerModel.h"

#include <stdexcept>

FakeWorkspace::~FakeWorkspace()
{
    finishLaunches();
}

std::optional<QString> FakeWorkspace::applicationLocation(const QString &bundleIdentifier) const
{
    return bundleIdentifier == InstallerModel::excelBundleIdentifier ? excelLocation : std::nullopt;
}

std::optional<QString> FakeWorkspace::applicationVersion(const QString &location) const
{
    return location == excelLocation ? excelVersion : std::nullopt;
}

bool FakeWorkspace::isRunning(const QString &bundleIdentifier) const
{
    ++runningQueries;
    std::this_thread::sleep_for(answerDelay);
    if (throwWhenAskedIfRunning)
        throw std::runtime_error("the workspace failed unexpectedly");
    return bundleIdentifier == InstallerModel::excelBundleIdentifier && running;
}

void FakeWorkspace::openApplication(const QString &location, OpenCompletion completion) const
{
    opened.append(location);
    launches_.emplace_back(
        [error = launchError, completion = std::move(completion)] { completion(error); });
}

void FakeWorkspace::finishLaunches()
{
    for (std::thread &launch : launches_)
        launch.join();
    launches_.clear();
}

std::shared_ptr<InstallerModel> modelWithExcel(const TempHome &home)
{
    auto workspace = std::make_shared<FakeWorkspace>();
    workspace->excelLocation = home.path() + QStringLiteral("/Applications/Microsoft Excel.app");
    workspace->excelVersion = QStringLiteral("16.92");
    const QString resource = home.path() + QStringLiteral("/resources/manifest.xml");
    TempHome::writeFile(resource, shippedManifest());
    return InstallerModel::create(workspace, resource, home.path());
}
