#pragma once

#include "platform/files/FileContent.h"

#include <QByteArray>
#include <QString>

// A new file under a private name in an open folder, written, synced, closed and read back
// through a fresh open before anything may give it its real name: a disk that reports a write
// done and stores other bytes, or fails it only at close, is caught here. Removed again when it
// goes out of scope, unless committed, and only while its name still holds this file.
class TemporaryFile {
public:
    // Throws FileError naming `shownPath`, the file the user knows, never the private name:
    // Verify when the file reads back with other bytes than were written.
    TemporaryFile(int folder, const QByteArray &bytes, QString shownPath);
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;
    ~TemporaryFile();

    // Every private file of the installer has a name nobody else can guess, hidden from
    // listings and not ending in ".xml", so that nothing takes it for a manifest. What is being
    // written and what was moved aside never share a kind of name: a file under a written name
    // is always ours to remove, and only what stood at a public name is ever put back there.
    enum class Private {
        None,
        Written, // a file this installer was writing: never anything else
        Aside,   // what stood at a public name, moved aside, or our checked file about to be
                 // exchanged with it
        Earlier, // named by an earlier release of the installer, which had one kind
    };
    static QByteArray privateName(Private kind);
    static Private privateKindOf(const QByteArray &name);

    const QByteArray &name() const { return name_; }
    // The file as written: what a read of it anywhere must find.
    const FileContent &written() const { return written_; }

    // Takes a fresh aside name, just before an exchange leaves what it displaces under the name
    // this file had: by then the file holds exactly the bytes already read back and checked.
    // Throws FileError when the rename fails.
    void moveAside();

    // It has its real name now: no longer ours to remove. Syncs the folder, which holds the
    // change of names; throws FileError when that fails (the change took place all the same).
    void commit();

private:
    [[noreturn]] void fail(int code);
    void discard();

    int folder_;
    QByteArray name_;
    QString shownPath_;
    FileContent written_;
};
