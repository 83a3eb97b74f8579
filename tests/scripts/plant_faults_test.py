#!/usr/bin/env python3
"""The fault-planting script (scripts/plant-faults.py) on a tiny project of its own: a guarded
line is caught, a bare one listed as a survivor, a fault that breaks the build counted as such,
and the file is back as it was after a failed build, a hung test, Ctrl+C, and a kill."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "support"))
from rows import Rows  # noqa: E402

script = os.path.join(here, "..", "..", "scripts", "plant-faults.py")

FILES = {
    "CMakeLists.txt": """cmake_minimum_required(VERSION 3.16)
project(fixture CXX)
enable_testing()
add_executable(codes codes.cpp)
add_test(NAME codes COMMAND codes)
add_test(NAME guard COMMAND sh ${CMAKE_SOURCE_DIR}/guard_test.sh)
add_test(NAME slow COMMAND sh ${CMAKE_SOURCE_DIR}/slow_test.sh)
add_executable(app app.cpp)
add_test(NAME app_through_a_script COMMAND sh ${CMAKE_SOURCE_DIR}/app_test.sh $<TARGET_FILE:app>)
""",
    # One fault a line can take here: the errno's neighbour, a case the switch has already.
    "codes.cpp": "#include <cerrno>\nint code(int e)\n{\n    switch (e) {\n    case ENOENT:\n"
                 "        return 1;\n    case ENOTDIR:\n        return 2;\n    }\n    return 0;\n}\n"
                 "int main() { return code(ENOENT) == 1 ? 0 : 1; }\n",
    "guarded.sh": '#!/bin/sh\n[ -n "$1" ] || exit 3\n',
    "bare.sh": '#!/bin/sh\nif [ -n "$QUIET" ]; then exit 0; fi\n',
    "guard_test.sh": 'sh "$(dirname "$0")/guarded.sh"\n[ $? -eq 3 ] || exit 1\n'
                     'sh "$(dirname "$0")/bare.sh"\nexit 0\n',
    "slow.sh": '#!/bin/sh\n[ -z "$1" ] || exit 1\n',
    "slow_test.sh": "sleep 30\n",
    # A program that a test's script is handed, as the window scenarios are handed the app.
    "app.cpp": "int main(int argc, char **)\n{\n    return argc == 1 ? 0 : 1;\n}\n",
    "app_test.sh": '"$1"\n',
    "unmapped.sh": '#!/bin/sh\n[ -n "$1" ] || exit 5\n',  # in no room of the map
    "map": "codes.cpp codes\nguarded.sh guard\nbare.sh guard\nslow.sh slow\n"
           "app.cpp app_through_a_script\n",
}


# Each language's faults on lines of its own, and none in comments, strings, logging, printing,
# or after a condition whose body stands on its line (the enum's values come from src/).
OPERATOR_FILES = {
    "src/kinds.h": "enum class Kind { File, Folder, Link };\n",
    "ops.cpp": "int f(int a, int b, bool c)\n{\n    if (a == b && !c)\n        return 1;\n"
               "    // if (a < b) return 2;\n    qCWarning(log, \"a < b: %d\", a);\n"
               "    const char *s = \"a >= b || c\";\n    while (a >= b || errno == ENOENT)\n"
               "        continue;\n    if (a < b) throw Kind::Link;\n    return c ? true : false;\n}\n",
    "ops.sh": '#!/bin/bash\n[[ -z "$a" ]] || fail "no a"\n[[ "$b" == x && $# -eq 2 ]] || exit 1\n'
              'echo "not planted -z here"\ncp -R --preserve "$from" "${to[@]}"\n'
              '[[ ${#list[@]} -eq 0 ]] || exit 2\nrm -f "$x" # not -z\n',
    "ops.py": 'def f(a, b):\n    """Not code: a and b\n    or a == b.\n    """\n'
              "    if a < b and not b:\n        return True\n    # a == b\n"
              "    print(\"a == b\")\n    if x in y:\n        raise ValueError\n    for x in y:\n"
              "        continue\n",
    "rule.cmake": 'if(NOT a STREQUAL "" OR b)\n    message(FATAL_ERROR "no")\nendif()\n',
}
OPERATOR_FAULTS = """\
ops.cpp:3: == to !=: if (a == b && !c)  ->  if (a != b && !c)
ops.cpp:3: && to ||: if (a == b && !c)  ->  if (a == b || !c)
ops.cpp:3: negation dropped: if (a == b && !c)  ->  if (a == b && c)
ops.cpp:3: condition forced true: if (a == b && !c)  ->  if (true)
ops.cpp:3: condition forced false: if (a == b && !c)  ->  if (false)
ops.cpp:4: return guard removed: return 1;  ->  ;
ops.cpp:8: == to !=: while (a >= b || errno == ENOENT)  ->  while (a >= b || errno != ENOENT)
ops.cpp:8: >= to >: while (a >= b || errno == ENOENT)  ->  while (a > b || errno == ENOENT)
ops.cpp:8: || to &&: while (a >= b || errno == ENOENT)  ->  while (a >= b && errno == ENOENT)
ops.cpp:8: ENOENT to neighbour: while (a >= b || errno == ENOENT)  ->  while (a >= b || errno == ENOTDIR)
ops.cpp:10: < to <=: if (a < b) throw Kind::Link;  ->  if (a <= b) throw Kind::Link;
ops.cpp:10: Kind::Link to Kind::File: if (a < b) throw Kind::Link;  ->  if (a < b) throw Kind::File;
ops.cpp:10: condition forced true: if (a < b) throw Kind::Link;  ->  if (true) throw Kind::Link;
ops.cpp:10: condition forced false: if (a < b) throw Kind::Link;  ->  if (false) throw Kind::Link;
ops.cpp:10: throw guard removed: if (a < b) throw Kind::Link;  ->  if (a < b) ;
ops.cpp:11: true to false: return c ? true : false;  ->  return c ? false : false;
ops.cpp:11: false to true: return c ? true : false;  ->  return c ? true : true;
ops.py:5: < to <=: if a < b and not b:  ->  if a <= b and not b:
ops.py:5: and to or: if a < b and not b:  ->  if a < b or not b:
ops.py:5: not dropped: if a < b and not b:  ->  if a < b and b:
ops.py:5: condition forced true: if a < b and not b:  ->  if True:
ops.py:5: condition forced false: if a < b and not b:  ->  if False:
ops.py:6: True to False: return True  ->  return False
ops.py:6: return guard removed: return True  ->  pass
ops.py:9: in to not in: if x in y:  ->  if x not in y:
ops.py:9: condition forced true: if x in y:  ->  if True:
ops.py:9: condition forced false: if x in y:  ->  if False:
ops.py:10: raise guard removed: raise ValueError  ->  pass
ops.sh:2: || guard dropped: [[ -z "$a" ]] || fail "no a"  ->  [[ -z "$a" ]]
ops.sh:2: -z to -n: [[ -z "$a" ]] || fail "no a"  ->  [[ -n "$a" ]] || fail "no a"
ops.sh:2: expansion unquoted: [[ -z "$a" ]] || fail "no a"  ->  [[ -z $a ]] || fail "no a"
ops.sh:3: || guard dropped: [[ "$b" == x && $# -eq 2 ]] || exit 1  ->  [[ "$b" == x && $# -eq 2 ]]
ops.sh:3: == to !=: [[ "$b" == x && $# -eq 2 ]] || exit 1  ->  [[ "$b" != x && $# -eq 2 ]] || exit 1
ops.sh:3: -eq to -ne: [[ "$b" == x && $# -eq 2 ]] || exit 1  ->  [[ "$b" == x && $# -ne 2 ]] || exit 1
ops.sh:3: expansion unquoted: [[ "$b" == x && $# -eq 2 ]] || exit 1  ->  [[ $b == x && $# -eq 2 ]] || exit 1
ops.sh:5: expansion unquoted: cp -R --preserve "$from" "${to[@]}"  ->  cp -R --preserve $from "${to[@]}"
ops.sh:5: expansion unquoted: cp -R --preserve "$from" "${to[@]}"  ->  cp -R --preserve "$from" ${to[@]}
ops.sh:5: flag -R dropped: cp -R --preserve "$from" "${to[@]}"  ->  cp --preserve "$from" "${to[@]}"
ops.sh:5: flag --preserve dropped: cp -R --preserve "$from" "${to[@]}"  ->  cp -R "$from" "${to[@]}"
ops.sh:6: || guard dropped: [[ ${#list[@]} -eq 0 ]] || exit 2  ->  [[ ${#list[@]} -eq 0 ]]
ops.sh:6: -eq to -ne: [[ ${#list[@]} -eq 0 ]] || exit 2  ->  [[ ${#list[@]} -ne 0 ]] || exit 2
ops.sh:7: expansion unquoted: rm -f "$x" # not -z  ->  rm -f $x # not -z
ops.sh:7: flag -f dropped: rm -f "$x" # not -z  ->  rm "$x" # not -z
rule.cmake:1: OR to AND: if(NOT a STREQUAL "" OR b)  ->  if(NOT a STREQUAL "" AND b)
rule.cmake:1: NOT dropped: if(NOT a STREQUAL "" OR b)  ->  if(a STREQUAL "" OR b)
rule.cmake:1: STREQUAL to STRLESS: if(NOT a STREQUAL "" OR b)  ->  if(NOT a STRLESS "" OR b)
rule.cmake:2: FATAL_ERROR to WARNING: message(FATAL_ERROR "no")  ->  message(WARNING "no")
"""


def operator_faults():
    """Every fault each line of the operator files could take, against the list above."""
    root = tempfile.mkdtemp()
    try:
        for name, text in OPERATOR_FILES.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as file:
                file.write(text)
        with open(os.path.join(root, "map"), "w", encoding="utf-8") as file:
            file.write("")
        result = subprocess.run(plant(root, "--list", "--every", "ops.cpp", "ops.py", "ops.sh",
                                      "rule.cmake"), capture_output=True, text=True)
    finally:
        shutil.rmtree(root)
    listed = [line.rsplit("  [", 1)[0] for line in result.stdout.splitlines()[:-1]]
    expected = OPERATOR_FAULTS.splitlines()
    problems = [f"not offered: {fault}" for fault in expected if fault not in listed]
    problems += [f"offered too: {fault}" for fault in listed if fault not in expected]
    return problems, result.stdout + result.stderr


def make_project():
    root = tempfile.mkdtemp()
    for name, text in FILES.items():
        with open(os.path.join(root, name), "w", encoding="utf-8") as file:
            file.write(text)
    subprocess.run(["cmake", "-S", root, "-B", os.path.join(root, "build")], check=True,
                   capture_output=True)
    subprocess.run(["cmake", "--build", os.path.join(root, "build")], check=True,
                   capture_output=True)
    return root


def plant(root, *arguments):
    return [sys.executable, script, "--root", root, "--map", os.path.join(root, "map"),
            "--build", os.path.join(root, "build"), *arguments]


def unchanged(root, names):
    problems = []
    for name in names:
        with open(os.path.join(root, name), encoding="utf-8") as file:
            if file.read() != FILES[name]:
                problems.append(f"{name} not put back")
    return problems


def until_planted(root, name, process):
    """Waits until the fault stands in `name`; False if the run ended first."""
    deadline = time.time() + 60
    while time.time() < deadline and process.poll() is None:
        with open(os.path.join(root, name), encoding="utf-8") as file:
            if file.read() != FILES[name]:
                return True
        time.sleep(0.05)
    return False


def run_rows(root, timeout, arguments, lines):
    result = subprocess.run(plant(root, "--timeout", str(timeout), *arguments),
                            capture_output=True, text=True, timeout=240)
    said = result.stdout + result.stderr
    problems = [f"no line with: {line}" for line in lines if line not in said]
    if result.returncode != 0:
        problems.append(f"exit {result.returncode}")
    return problems + unchanged(root, [a for a in arguments if a in FILES]), said


def stopped_by(root, stop):
    """The run stopped while the slow test runs: by Ctrl+C, or killed and started again."""
    process = subprocess.Popen(plant(root, "slow.sh"), stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, start_new_session=True)
    if not until_planted(root, "slow.sh", process):
        process.kill()
        return ["the fault was never planted"], process.communicate()[0]
    time.sleep(1)  # the test is under way
    if stop == "second run":
        second = subprocess.run(plant(root, "guarded.sh"), capture_output=True, text=True)
        os.killpg(process.pid, signal.SIGINT)
        said = process.communicate(timeout=20)[0] + second.stdout + second.stderr
        problems = [] if second.returncode != 0 and "another run is planting faults" in \
            second.stderr else ["a second run went ahead"]
        problems += unchanged(root, ["guarded.sh"])
    elif stop == "kill":
        os.killpg(process.pid, signal.SIGKILL)
        said = process.communicate()[0]
        again = subprocess.run(plant(root, "--list", "guarded.sh"), capture_output=True,
                               text=True)
        said += again.stdout + again.stderr
        problems = [] if "put back" in again.stdout else ["the next start said nothing"]
    else:
        os.kill(process.pid, signal.SIGINT)
        try:
            said = process.communicate(timeout=20)[0]
        except subprocess.TimeoutExpired:
            process.kill()
            return ["still running 20 s after Ctrl+C"], process.communicate()[0]
        problems = [] if "stopped by SIGINT" in said else ["it did not say it stopped"]
        problems += [] if "planted 0" in said else ["it counted the stopped fault"]
    return problems + unchanged(root, ["slow.sh"]), said


def changed_lines_of_named_files(root):
    """With --base and files named: the lines the change touched, in those files alone; a file
    git does not know yet, whole."""
    git = ["git", "-C", root, "-c", "user.name=t", "-c", "user.email=t@t"]
    subprocess.run(git + ["init", "-q"], check=True)
    subprocess.run(git + ["add", "-A"], check=True)
    subprocess.run(git + ["commit", "-qm", "start"], check=True)
    for name in ("guarded.sh", "slow.sh", "new.sh"):
        with open(os.path.join(root, name), "a", encoding="utf-8") as file:
            file.write('[ -n "$2" ] || exit 4\n')
    result = subprocess.run(plant(root, "--list", "--base", "HEAD", "guarded.sh", "new.sh"),
                            capture_output=True, text=True)
    listed = [line.split(": ")[0] for line in result.stdout.splitlines()[:-1]]
    expected = ["guarded.sh:3", "new.sh:1"]
    return ([] if listed == expected else [f"listed {listed}, not {expected}"],
            result.stdout + result.stderr)


def defaults(root, how):
    """Without --build (and --map), from another checkout's folder that has a build of its own:
    the tree planted in, its build and its map are the script's own tree's ("own copy"), or
    the tree --root names ("--root"); never the current folder's."""
    elsewhere = tempfile.mkdtemp()
    try:
        os.makedirs(os.path.join(elsewhere, "build"))
        os.makedirs(os.path.join(root, "scripts"))
        shutil.copy(os.path.join(root, "map"), os.path.join(root, "scripts", "plant-faults.map"))
        if how == "own copy":
            shutil.copy(script, os.path.join(root, "scripts", "plant-faults.py"))
            command = [sys.executable, os.path.join(root, "scripts", "plant-faults.py")]
        else:
            command = [sys.executable, script, "--root", root]
        result = subprocess.run(command + ["--timeout", "60", "guarded.sh"], cwd=elsewhere,
                                capture_output=True, text=True, timeout=240)
        said = result.stdout + result.stderr
        problems = [] if "planted 1: caught 1, survived 0" in said else ["not caught"]
        if not os.path.exists(os.path.join(root, "build", "plant-faults.log")):
            problems.append("no log in the tree's build folder")
        if os.listdir(os.path.join(elsewhere, "build")):
            problems.append(f"wrote into the other build: {os.listdir(elsewhere + '/build')}")
        return problems + unchanged(root, ["guarded.sh"]), said
    finally:
        shutil.rmtree(elsewhere)


def a_file_not_there(root):
    result = subprocess.run(plant(root, "gone.sh"), capture_output=True, text=True)
    return ([] if result.returncode != 0 and "no file or folder gone.sh" in result.stderr
            else [f"exit {result.returncode}"]), result.stdout + result.stderr


ROWS = [
    ("the change's lines in the files named, no others", changed_lines_of_named_files),
    ("a file named that is not there: said so, nothing planted", a_file_not_there),
    ("started from another checkout, a copy in the tree: that tree, its build and map",
     lambda root: defaults(root, "own copy")),
    ("started from another checkout, --root naming the tree: that tree, its build and map",
     lambda root: defaults(root, "--root")),
    ("a guarded line is caught",
     lambda root: run_rows(root, 60, ["guarded.sh"], ["caught guarded.sh:2:",
                                                     "planted 1: caught 1, survived 0"])),
    ("a file in no room: counted as such, and no test run for it",
     lambda root: run_rows(root, 60, ["unmapped.sh"], ["no tests unmapped.sh:2:", "(ran: none)",
                                                      "survived 0", "no tests 1"])),
    ("a bare line is listed with the tests that ran",
     lambda root: run_rows(root, 60, ["bare.sh"], ["SURVIVED bare.sh:2:", "(ran: guard)",
                                                  "planted 1: caught 0, survived 1"])),
    ("a program a test's script runs is built with the fault before the test",
     lambda root: run_rows(root, 60, ["app.cpp"], ["caught app.cpp:3:", "caught 1"])),
    ("a fault that breaks the build is counted so, and the file put back",
     lambda root: run_rows(root, 60, ["codes.cpp"], ["did not build codes.cpp:5:",
                                                    "ENOENT to neighbour",
                                                    "did not build 1"])),
    ("a hung test is ended at its time limit, the fault counted as caught",
     lambda root: run_rows(root, 2, ["slow.sh"], ["caught slow.sh:2:", "caught 1"])),
    ("put back after Ctrl+C while a test runs", lambda root: stopped_by(root, "interrupt")),
    ("put back by the next start after a kill", lambda root: stopped_by(root, "kill")),
    ("a second run on the same tree is refused", lambda root: stopped_by(root, "second run")),
]

rows = Rows()
problems, said = operator_faults()
rows.row("each language's faults, and none where nothing runs", problems, said)
for name, row in ROWS:
    root = make_project()
    try:
        started = time.time()
        problems, said = row(root)
    finally:
        shutil.rmtree(root)
    rows.row(name, problems, said, f" ({time.time() - started:.0f} s)")
rows.finish()
