// install() of the shipped manifest into a temporary home, against a floor in plain C++ that
// does the same syncs: the same bytes read, hashed with SHA-256, written to a temporary file,
// flushed to disk, read back, renamed, the folder flushed, and read back again. Both flush as the
// file layer does on each system (F_FULLFSYNC on a Mac). Also the variant that first backs up an
// earlier release.
// Usage: bench_install RUNS

#include "Stats.h"
#include "engine/ExcelInstaller.h"
#include "platform/Resources.h"
#include "platform/files/PosixFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string readFile(const std::string &path)
{
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[65536];
    ssize_t n;
    while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, size_t(n));
    if (fd >= 0)
        close(fd);
    return bytes;
}

void syncFolderOf(const std::string &path)
{
    const int folder = open(path.substr(0, path.rfind('/')).c_str(), O_RDONLY | O_DIRECTORY);
    if (folder < 0 || PosixFile::syncFolder(folder) != 0 || close(folder) != 0)
        std::exit(2);
}

void writeDurably(const std::string &path, const std::string &bytes)
{
    const std::string temporary = path + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) ||
        PosixFile::syncFile(fd) != 0 || close(fd) != 0 || readFile(temporary) != bytes ||
        rename(temporary.c_str(), path.c_str()) != 0)
        std::exit(2);
    syncFolderOf(path);
}

// The least any careful installer must do for one file.
void floorInstall(const std::string &resource, const std::string &destination,
                  const std::string &backup)
{
    const std::string bytes = readFile(resource);
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha256);
    if (digest.isEmpty())
        std::exit(2);
    if (!backup.empty())
        writeDurably(backup, readFile(destination));
    writeDurably(destination, bytes);
    if (readFile(destination) != bytes)
        std::exit(2);
}

} // namespace

int main(int argc, char *argv[])
{
    // The file work alone: the support log's lines, which the application writes to its file,
    // would go to the terminal here.
    QLoggingCategory::setFilterRules(QStringLiteral("brimo.*=false"));
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 300;
    const QString resource =
        Resources::locate(QStringLiteral("manifest"), QStringLiteral("xml")).value_or(QString());
    QFile resourceFile(resource);
    if (!resourceFile.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray manifest = resourceFile.readAll();
    QByteArray earlier = manifest;
    earlier.replace("<Version>", "<Version>0.");

    QTemporaryDir home;
    const ExcelInstaller installer(manifest, home.filePath(QStringLiteral("wef")),
                                   home.filePath(QStringLiteral("backups")));
    const QString destination = installer.destination();
    QDir().mkpath(installer.targetDirectory());
    const std::string floorDestination = home.filePath(QStringLiteral("floor.xml")).toStdString();
    const std::string floorBackup = home.filePath(QStringLiteral("floor-backup.xml")).toStdString();

    const auto placeEarlier = [&](const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(earlier) != earlier.size())
            std::exit(2);
    };
    std::vector<double> fresh, freshFloor, backup, backupFloor;
    for (int i = 0; i < runs; ++i) {
        QFile::remove(destination);
        auto start = std::chrono::steady_clock::now();
        installer.install();
        fresh.push_back(secondsSince(start) * 1e6);

        QFile::remove(QString::fromStdString(floorDestination));
        start = std::chrono::steady_clock::now();
        floorInstall(resource.toStdString(), floorDestination, {});
        freshFloor.push_back(secondsSince(start) * 1e6);

        // No copy of the earlier release backed up yet, so that each round writes its backup.
        QDir backups(installer.backupDirectory());
        for (const QString &name : backups.entryList(QDir::Files))
            backups.remove(name);
        placeEarlier(destination);
        start = std::chrono::steady_clock::now();
        installer.install();
        backup.push_back(secondsSince(start) * 1e6);

        placeEarlier(QString::fromStdString(floorDestination));
        start = std::chrono::steady_clock::now();
        floorInstall(resource.toStdString(), floorDestination, floorBackup);
        backupFloor.push_back(secondsSince(start) * 1e6);
    }
    const double a = median(fresh), af = median(freshFloor);
    const double b = median(backup), bf = median(backupFloor);
    std::printf("%-34s %10.0f us %10.0f us %7.2f   goal <= 2\n", "install()", a, af, a / af);
    std::printf("%-34s %10.0f us %10.0f us %7.2f   goal <= 2\n",
                "install() over an earlier release", b, bf, b / bf);
}
