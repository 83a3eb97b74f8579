#!/usr/bin/env python3
"""The macOS compile check (scripts/check-macos-compile.py) on small fixtures of its own: a
project of one-line sources with its compile commands, and a tiny header set laid out as the
real one is (sysroot/usr/include, HEADER-INDEX.txt). Each case runs the check once and says how
it must end and what it must print."""

import json
import os
import platform
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "support"))
from rows import Rows  # noqa: E402
script = os.path.join(here, "..", "..", "scripts", "check-macos-compile.py")

if platform.system() == "Darwin":
    print("SKIP: the check compiles for macOS with Debian's clang and libc++; a Mac compiles itself")
    sys.exit(77)

# Each source: its path in the project and its text.
SOURCES = {
    "clean": ("src/clean.cpp", "#include <unistd.h>\nint f(int fd) { return fsync(fd); }\n"),
    "lacking": ("src/sync.cpp", "#include <unistd.h>\nint f(int fd) { return fdatasync(fd); }\n"),
    "unshipped": ("src/stat.cpp", "#include <sys/stat.h>\nint f() { return 0; }\n"),
    "linux": ("src/watch.cpp", "#include <sys/inotify.h>\nint f() { return 0; }\n"),
}
HEADERS = {
    "usr/include/unistd.h": "int fsync(int);\n",
    # Listed, so that a missing one is the set's gap: sys/stat.h is listed and left out.
    "HEADER-INDEX.txt": "# the SDK's headers\nunistd.h\nsys/stat.h\n",
}
MM_GOOD = ('src/macos/good.mm', '#include "shared.h"\n#import "macos/own.h"\nint g() { return 0; }\n')
MM_BAD = ('src/macos/bad.mm', '#include "shared.h"\n#include "gone/Moved.h"\n')
MM_BAD_IMPORT = ('src/macos/imports.mm', '#import "macos/own.h"\n#import "gone/Moved.h"\n')


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)


def fixture(folder, sources, objective_cpp=(), header_set=True):
    """A project in `folder` with `sources` compiled and `objective_cpp` beside them; the
    compile commands' path and the header set's (absent when not `header_set`)."""
    project = os.path.join(folder, "project")
    write(os.path.join(project, "src", "shared.h"), "int shared();\n")
    write(os.path.join(project, "src", "macos", "own.h"), "int own();\n")
    entries = []
    for name in sources:
        path, text = SOURCES[name]
        write(os.path.join(project, path), text)
        entries.append({"directory": project, "file": os.path.join(project, path),
                        "command": f"/usr/bin/c++ -I{project}/src -std=c++20 -Wall -fPIC -g "
                                   f"-o {name}.o -c {os.path.join(project, path)}"})
    for path, text in objective_cpp:
        write(os.path.join(project, path), text)
    commands = os.path.join(folder, "compile_commands.json")
    write(commands, json.dumps(entries))
    headers = os.path.join(folder, "headers")
    if header_set:
        for path, text in HEADERS.items():
            write(os.path.join(headers, "sysroot", path), text)
    return project, commands, headers


def check(folder, sources, objective_cpp=(), header_set=True, ci=None):
    project, commands, headers = fixture(folder, sources, objective_cpp, header_set)
    environment = dict(os.environ, MACOS_HEADERS=headers)
    environment.pop("CI", None)
    if ci is not None:
        environment["CI"] = ci
    result = subprocess.run([sys.executable, script, "--compile-commands", commands, "--root",
                             project], capture_output=True, text=True, env=environment)
    return result.returncode, result.stdout + result.stderr


# name, the fixture, whether it must pass (exit 0), and what lines it prints must start with.
CASES = [
    ("a clean source passes for both targets", dict(sources=["clean"]), True,
     ["2 passed, 0 failed"]),
    ("a call macOS lacks fails", dict(sources=["clean", "lacking"]), False,
     ["FAIL (arm64-apple-macos13): src/sync.cpp", "FAIL (x86_64-apple-macos13): src/sync.cpp",
      "2 passed, 2 failed"]),
    ("a header the set lacks is named, the file skipped", dict(sources=["clean", "unshipped"]),
     True, ["UNCHECKED (arm64-apple-macos13): src/stat.cpp: the macOS header set lacks "
            "<sys/stat.h>", "2 passed, 0 failed, 2 skipped"]),
    ("a Linux-only header fails", dict(sources=["linux"]), False,
     ["FAIL (arm64-apple-macos13): src/watch.cpp", "0 passed, 2 failed"]),
    ("no header set, outside CI: skipped", dict(sources=["clean"], header_set=False), True,
     ["Skipped: the macOS compile check"]),
    ('no header set, CI="true": failed', dict(sources=["clean"], header_set=False, ci="true"),
     False, ["FAIL: no macOS header set"]),
    ('no header set, CI="1": failed', dict(sources=["clean"], header_set=False, ci="1"), False,
     ["FAIL: no macOS header set"]),
    ("an Objective-C++ file whose includes are all there",
     dict(sources=["clean"], objective_cpp=[MM_GOOD]), True, ["3 passed, 0 failed"]),
    ("an Objective-C++ file that includes a file no longer there",
     dict(sources=["clean"], objective_cpp=[MM_GOOD, MM_BAD]), False,
     ["FAIL (includes): src/macos/bad.mm", '    #include "gone/Moved.h" names no file of the '
      "project", "3 passed, 1 failed"]),
    ("an Objective-C++ file that imports a file no longer there",
     dict(sources=["clean"], objective_cpp=[MM_GOOD, MM_BAD_IMPORT]), False,
     ["FAIL (includes): src/macos/imports.mm", '    #import "gone/Moved.h" names no file of the '
      "project", "3 passed, 1 failed"]),
]

rows = Rows()
for name, setup, succeeds, lines in CASES:
    folder = tempfile.mkdtemp()
    try:
        status, output = check(folder, **setup)
    finally:
        shutil.rmtree(folder)
    printed = output.splitlines()
    problems = [] if (status == 0) == succeeds else [f"exit {status}"]
    problems += [f"no line: {line}" for line in lines
                 if not any(said.startswith(line) for said in printed)]
    rows.row(name, problems, output)
rows.finish()
