#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The part of a freedesktop.org desktop entry (an .desktop file) that starting its program
// needs.
struct DesktopEntry {
    QString program;       // the first word of Exec, as written
    QStringList arguments; // the rest of Exec, field codes removed
    QString tryExec;       // TryExec, as written; may be empty

    // Reads the [Desktop Entry] group of the file. None when the file cannot be read (a FIFO,
    // device or oversized file is not read at all) or when parse() finds no entry in it.
    static std::optional<DesktopEntry> load(const QString &file);

    // None when the text is not an application, is hidden (deleted by the user), has no Exec
    // line, or names a TryExec program that is not there.
    static std::optional<DesktopEntry> parse(const QByteArray &bytes);

    // The program's absolute path, found through PATH when written without a folder; empty
    // when there is no such executable file.
    QString resolvedProgram() const;

    // The program whose processes count as this application running: TryExec's, else Exec's,
    // resolved the same way.
    QString runningProgram() const;

    // What must follow that program in such a process's command line: when the program is an
    // interpreter (Exec=python3 /opt/x/excel.py), the script and its arguments, since every
    // script the interpreter runs has the interpreter's own program; otherwise nothing.
    QStringList runningArguments() const;
};

// The words of an Exec value (its general escapes already undone): split at spaces, with
// double-quoted words unquoted and field codes such as %U removed.
QStringList splitExec(const QString &exec);
