#include "TempHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <cstdio>
#include <fcntl.h>

TempHome::TempHome(const QString &parent)
    : dir_(parent.isEmpty() ? QDir::tempPath() + QStringLiteral("/home-XXXXXX")
                            : parent + QStringLiteral("/home-XXXXXX"))
{
    QVERIFY(dir_.isValid());
}

QString TempHome::targetDirectory() const
{
    return ExcelInstaller::targetDirectoryIn(path());
}

QString TempHome::backupDirectory() const
{
    return ExcelInstaller::backupDirectoryIn(path());
}

QString TempHome::destination() const
{
    return installer({}).destination();
}

ExcelInstaller TempHome::installer(const QByteArray &manifest) const
{
    return ExcelInstaller(manifest, targetDirectory(), backupDirectory());
}

void TempHome::writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("Cannot prepare %s", qPrintable(path));
}

QByteArray TempHome::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

bool TempHome::exchange(const QString &first, const QString &second)
{
    const QByteArray a = QFile::encodeName(first), b = QFile::encodeName(second);
#ifdef __APPLE__
    return ::renameatx_np(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_SWAP) == 0;
#else
    return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0;
#endif
}

QStringList TempHome::backups() const
{
    return QDir(backupDirectory())
        .entryList({QStringLiteral("before-*")}, QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList TempHome::privateFilesLeft() const
{
    QStringList left;
    for (const QString &folder : {targetDirectory(), backupDirectory()}) {
        for (const QString &name : entries(folder)) {
            if (name.startsWith(QStringLiteral(".brimo-")))
                left << QStringLiteral("left %1 in %2").arg(name, folder);
        }
    }
    return left;
}

QStringList TempHome::entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

DiskSnapshot snapshot(const QString &root)
{
    DiskSnapshot items;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QString state;
        if (info.isSymbolicLink())
            state = QStringLiteral("link -> ") + info.symLinkTarget();
        else if (info.isDir())
            state = QStringLiteral("folder");
        else
            state = QStringLiteral("file ") +
                    QString::fromLatin1(QCryptographicHash::hash(TempHome::readFile(path),
                                                                 QCryptographicHash::Sha256)
                                            .toHex());
        state +=
            QStringLiteral(" mtime ") + QString::number(info.lastModified().toMSecsSinceEpoch());
        items.insert(path.mid(root.size()), state);
    }
    return items;
}
