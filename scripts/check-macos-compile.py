#!/usr/bin/env python3
"""Compiles for macOS, syntax only, every C++ source the Mac build compiles: the program, the
tests and benchmarks built there, and the tools, for arm64 and for x86_64 (macOS 13), against
Apple's published C headers (../shared/macos-headers, or MACOS_HEADERS), Debian's libc++ headers
and Qt's headers. A call, flag or field that macOS lacks (fdatasync, renameat2, O_PATH, st_mtim)
is an error here as it is on a Mac, and so is an API newer than macOS 13.

What it cannot see: Objective-C++ (.mm) files, for the header set has no AppKit or Foundation
(it only confirms that every quoted #include or #import of theirs names a file of the project,
in their own folder or one the build's include folders hold); linking; anything at run time;
and Qt's own configuration, which stays Linux's (qconfig.h).

The compile commands come from a Linux configure of the Mac build's targets (the cases that need
Linux off, the benchmarks on) in BUILD_DIR (default build-macos-check), whose moc output is made
first. A file that includes an SDK header the set lacks is named and left unchecked, not failed.
Without the header set it says so and skips; with CI set, that fails.

Usage: scripts/check-macos-compile.py [BUILD_DIR]
       scripts/check-macos-compile.py --compile-commands FILE --root DIR
(the second, for the check's own test: those compile commands as they are, and the .mm files
under DIR in place of the repository's)
"""

import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

TARGETS = ["arm64-apple-macos13", "x86_64-apple-macos13"]
# The Linux-only backend: the Mac build compiles platform/workspace/macos/ in its place.
LINUX_ONLY = ["src/platform/workspace/freedesktop/"]

repository = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
headers = os.path.abspath(os.environ.get("MACOS_HEADERS", os.path.join(repository, "..",
                                                                        "shared",
                                                                        "macos-headers")))
arguments = argparse.ArgumentParser(description="The Mac build compiled for macOS here.")
arguments.add_argument("build", nargs="?", default=os.path.join(repository, "build-macos-check"))
arguments.add_argument("--compile-commands")
arguments.add_argument("--root", default=repository)
options = arguments.parse_args()
root = os.path.abspath(options.root)
build = os.path.abspath(options.build)


def run(command, **options):
    return subprocess.run(command, check=True, **options)


def libcxx_headers(compiler):
    version = subprocess.run([compiler, "-dumpversion"], capture_output=True, text=True,
                             check=True).stdout.split(".")[0]
    path = f"/usr/lib/llvm-{version}/include/c++/v1"
    if not os.path.isdir(path):
        sys.exit(f"FAIL: libc++'s headers for clang {version} are missing at {path} "
                 f"(Debian: libc++-{version}-dev)")
    return path


def configure():
    run(["cmake", "-S", root, "-B", build, "-DCMAKE_BUILD_TYPE=Debug", "-DBRIMO_LINUX_TESTS=OFF",
         "-DBRIMO_BENCH=ON", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON",
         # moc's output only: not the libraries each target links.
         "-DCMAKE_AUTOGEN_ORIGIN_DEPENDS=OFF"], stdout=subprocess.DEVNULL)
    targets = subprocess.run(["cmake", "--build", build, "--target", "help"], capture_output=True,
                             text=True, check=True).stdout
    autogen = sorted(set(re.findall(r"^\.\.\. (\S+_autogen)$", targets, re.MULTILINE)))
    run(["cmake", "--build", build, "--parallel", str(os.cpu_count() or 2), "--target", *autogen],
        stdout=subprocess.DEVNULL)


# What a compile command says about the code (defines, include folders, language level,
# warnings), without what it says about the output (object, dependencies, debug information,
# position independence, sanitizers).
def source_flags(entry):
    words = shlex.split(entry["command"])[1:]
    kept = []
    skip = False
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif word in ("-c", "-MD", "-MMD", "-fPIC", "-fPIE", "-g") or word.startswith(
                ("-fsanitize", "-fno-sanitize", "-g")) or word == entry["file"]:
            pass
        else:
            kept.append(word.replace("/mkspecs/linux-g++", "/mkspecs/macx-clang"))
    return kept


def macos_flags(target, libcxx):
    return ["-target", target, "-fsyntax-only", "-nostdinc++",
            "-D__ENVIRONMENT_OS_VERSION_MIN_REQUIRED__=130000",
            "-isystem", os.path.join(headers, "shim", "libcxx"), "-isystem", libcxx,
            "-isystem", os.path.join(headers, "shim", "usr", "include"),
            "-isysroot", os.path.join(headers, "sysroot"),
            "-Werror=unguarded-availability-new"]


def missing_header(output, known):
    """The SDK header the set lacks that stopped the compile, if that is what stopped it."""
    for name in re.findall(r"fatal error: '([^']+)' file not found", output):
        if name in known and not os.path.exists(os.path.join(headers, "sysroot", "usr",
                                                             "include", name)):
            return name
    return None


# The folders a quoted include may name a file in: the including file's own, and every include
# folder the compile commands give inside the project or its build.
def include_folders(entries):
    folders = set()
    for entry in entries:
        words = shlex.split(entry["command"])
        for index, word in enumerate(words):
            folder = None
            if word in ("-I", "-iquote", "-isystem") and index + 1 < len(words):
                folder = words[index + 1]
            elif word.startswith("-I") and len(word) > 2:
                folder = word[2:]
            if folder:
                folder = os.path.normpath(os.path.join(entry["directory"], folder))
                if any(folder == place or folder.startswith(place + os.sep)
                       for place in (root, build)):
                    folders.add(folder)
    return folders


def objective_cpp_files():
    found = []
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(name for name in subfolders
                               if not name.startswith((".", "build")))
        found += [os.path.join(folder, name) for name in sorted(files) if name.endswith(".mm")]
    return found


QUOTED_INCLUDE = re.compile(r'^\s*#\s*(include|import)\s*"([^"]+)"', re.MULTILINE)


def unresolved_includes(source, folders):
    """The quoted includes and imports of `source` that name no file in its folder or in
    `folders`, each as (directive, name)."""
    with open(source, encoding="utf-8") as file:
        found = QUOTED_INCLUDE.findall(file.read())
    places = [os.path.dirname(source), *sorted(folders)]
    return [(directive, name) for directive, name in found
            if not any(os.path.isfile(os.path.join(place, name)) for place in places)]


def main():
    if not os.path.isdir(os.path.join(headers, "sysroot")):
        if os.environ.get("CI"):
            print(f"FAIL: no macOS header set at {headers}: CI checks the Mac build with it",
                  file=sys.stderr)
            return 1
        print(f"Skipped: the macOS compile check, for there is no macOS header set at {headers}")
        return 0
    compiler = os.environ.get("MACOS_CHECK_CXX", "clang++")
    libcxx = libcxx_headers(compiler)
    commands = options.compile_commands
    if not commands:
        configure()
        commands = os.path.join(build, "compile_commands.json")
    with open(commands, encoding="utf-8") as file:
        entries = [entry for entry in json.load(file)
                   if not any(os.path.relpath(entry["file"], root).startswith(prefix)
                              for prefix in LINUX_ONLY)]
    with open(os.path.join(headers, "sysroot", "HEADER-INDEX.txt"), encoding="utf-8") as file:
        known = {line.strip() for line in file if line.strip() and not line.startswith("#")}

    def check(job):
        target, entry = job
        command = [compiler, *macos_flags(target, libcxx), *source_flags(entry), entry["file"]]
        result = subprocess.run(command, cwd=entry["directory"], capture_output=True, text=True)
        return target, entry["file"], result

    jobs = [(target, entry) for target in TARGETS for entry in entries]
    passed = failed = unchecked = 0
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        for target, source, result in pool.map(check, jobs):
            shown = os.path.relpath(source, root)
            if result.returncode == 0:
                passed += 1
                continue
            header = missing_header(result.stderr, known)
            if header:
                unchecked += 1
                print(f"UNCHECKED ({target}): {shown}: the macOS header set lacks <{header}>")
                continue
            failed += 1
            errors = [line for line in result.stderr.splitlines() if "error:" in line]
            print(f"FAIL ({target}): {shown}")
            for line in errors[:20]:
                print(f"    {line}")
    objective_cpp = objective_cpp_files()
    folders = include_folders(entries)
    for source in objective_cpp:
        missing = unresolved_includes(source, folders)
        if missing:
            failed += 1
            print(f"FAIL (includes): {os.path.relpath(source, root)}")
            for directive, name in missing:
                print(f'    #{directive} "{name}" names no file of the project')
        else:
            passed += 1
    print(f"macOS compile check: {len(entries)} files for each of {', '.join(TARGETS)}; the "
          f"includes of {len(objective_cpp)} Objective-C++ files")
    print(f"{passed} passed, {failed} failed" + (f", {unchecked} skipped" if unchecked else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
