#pragma once

#include "platform/files/FileContent.h"
#include "platform/files/FileDescriptor.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class TemporaryFile;

// An open folder. Every operation works on the folder that was opened, relative to its handle,
// whatever happens to its path afterwards; none follows a link at the name it is given. Every
// file it writes is read back before it takes its real name, every change is synced with the
// folder, and every failure throws FileError naming the file the user knows.
class Folder {
public:
    // The folder at `path`. None when nothing is there, or a file stands there or where one of
    // the folders above should be; a symbolic link at `path` throws FileError with ELOOP.
    static std::optional<Folder> open(const QString &path);
    // Creates the folder and the missing folders above it (links above it are followed), each
    // with `mode` (less the umask) and synced together with the folder that received its name,
    // then opens it as open() does. A file in the way throws.
    static Folder create(const QString &path, mode_t mode = 0777);

    const QString &path() const { return path_; }
    // The open folder's descriptor, for calls relative to it.
    int handle() const { return handle_.get(); }

    // Holds an exclusive advisory lock on the folder until it is closed, so that two installers
    // never interleave their steps; the system drops it when the process dies. Waits about a
    // second for another holder, then throws FileError with EWOULDBLOCK. A volume that refuses
    // locks goes on without one.
    void lock() const;

    // What stands at `name`. A folder there throws FileError with EISDIR.
    FileContent read(const QString &name) const;
    // The size of the regular file at `name`; -1 for anything else or when it cannot be looked
    // at. A look, not a read: it may differ by the time the file is read.
    qint64 sizeOf(const QString &name) const;

    enum class Outcome {
        Done,
        NotTheExpectedFile, // something else stood there: left in place
        Unverified,         // once in place, the file did not read back as written: undone
    };
    // A file that had to be read to be judged and could not be read is none of these: after
    // what was moved is put back or withdrawn, the read's own failure is thrown as FileError.

    // Adds a new file `name` holding `bytes`, complete and synced with its folder, or nothing
    // at all. Never replaces anything: an existing `name` throws FileError with EEXIST.
    void addFile(const QString &name, const QByteArray &bytes) const;

    // Puts `bytes` at `name` in one step, synced with the folder: a reader sees what stood
    // there or the complete new file. `replacing` is the file expected at `name`, as read (none:
    // nothing is expected there); whatever else stands there is left in place.
    Outcome replaceFile(const QString &name, const QByteArray &bytes,
                        const FileContent *replacing) const;

    // Removes the file at `name` if it is `expected`, as read, and syncs the folder. Any other
    // file there is left in place. Nothing there: Done.
    Outcome removeFile(const QString &name, const FileContent &expected) const;

    // The names of the items in the folder, hidden ones included; empty when it cannot be
    // listed.
    std::vector<QByteArray> names() const;

    // What to do with a private file that a killed action left behind, judged by its content.
    enum class Leftover { Remove, PutBack, Keep };
    // Removes every file left under a written name (see TemporaryFile), whatever it holds, and
    // the other private files that `judge` calls leftovers, and puts those it says were moved
    // aside back to `putBackAs`: where that name is free, or where it holds `own`, a file that a
    // killed action placed there after moving the leftover aside (the two change places, and
    // `own` goes). Housekeeping: a failure here changes nothing else and is not reported. Call
    // it under lock().
    void sweepLeftovers(const std::function<Leftover(const FileContent &)> &judge,
                        const QString &putBackAs = {}, const FileContent *own = nullptr) const;

private:
    Folder(FileDescriptor handle, QString path);

    QString pathOf(const QString &name) const;
    QString pathOf(const QByteArray &name) const;

    // A look at the item at `name` to judge it: what it holds, or the errno of the read that
    // failed, logged as a read of `what`, so that support sees it where no outcome says it.
    struct Look {
        FileContent content;
        int error = 0;
        // The file `expected`, as read or as written. A read that failed is no.
        bool holds(const FileContent &expected) const
        {
            return error == 0 && content.isSameFileAs(expected);
        }
    };
    Look look(const QByteArray &name, const char *what) const;

    void withdraw(const QByteArray &name, const FileContent &read,
                  const FileContent &written) const;
    void logPlaced(const QByteArray &target, const char *how) const;
    bool returnHidden(const QByteArray &hidden, const QByteArray &name,
                      const FileContent &own) const;

    // The ways replaceFile() gives the new file its name, one for each volume and situation.
    Outcome placeNew(TemporaryFile &file, const QByteArray &target) const;
    Outcome settleExchange(TemporaryFile &file, const QByteArray &target,
                           const FileContent &expected) const;
    Outcome replaceAfterLooking(TemporaryFile &file, const QByteArray &target,
                                const FileContent &expected) const;

    FileDescriptor handle_;
    QString path_;
};
