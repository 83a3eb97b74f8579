#!/usr/bin/env python3
"""Plants faults in the lines a change touched, one at a time, and says which ones no test
catches: each survivor is a guard that no test holds, or a line where the fault changes nothing.

For each fault it writes the faulty line, rebuilds what the room's tests need, runs those tests
(CTest, each under a time limit) and puts the file back. The rooms' tests come from the
tree's scripts/plant-faults.map. A report, not a gate: it always exits 0 once it has run.

Usage:
  scripts/plant-faults.py                      the lines changed since HEAD~1 (committed or not)
  scripts/plant-faults.py --base main          the lines changed since main
  scripts/plant-faults.py FILE|FOLDER ...      every line of those files
  scripts/plant-faults.py --base main FILE|FOLDER ...
                                               the lines changed since main, in those files
  scripts/plant-faults.py --sample 100 src scripts cmake
                                               a hundred faults spread over every file named
Options: --root TREE (default: the tree this script is in, wherever it is started from),
--build DIR (default: TREE/build), --map FILE (default: TREE/scripts/plant-faults.map),
--timeout SECONDS a test (default 120), --seed N,
--results FILE (one JSON line a fault; with --resume, faults already there are not planted
again), --list (show the faults, plant none; with --every, each fault every line could take).

The file is put back after Ctrl+C, a failed build or a hung test; if this script itself is
killed, its next start puts back what the kill left (the journal in the build folder).
"""

import argparse
import base64
import fcntl
import json
import os
import random
import re
import signal
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# ---------------------------------------------------------------------------------------------
# Which lines: the change's, or every line of the files named.


def changed_lines(root, base):
    """{path: set of line numbers} that the working tree adds or changes against `base`."""
    diff = subprocess.run(["git", "-C", root, "diff", "-U0", "--no-color", "--no-ext-diff", base,
                           "--"], capture_output=True, text=True, check=True).stdout
    lines, path = {}, None
    for text in diff.splitlines():
        if text.startswith("+++ "):
            path = text[6:] if text.startswith("+++ b/") else None
        elif text.startswith("@@") and path:
            start, _, count = re.match(r"@@ -\S+ \+(\d+)(,(\d+))? @@", text).groups()
            count = 1 if count is None else int(count)
            lines.setdefault(path, set()).update(range(int(start), int(start) + count))
    untracked = subprocess.run(["git", "-C", root, "ls-files", "--others", "--exclude-standard"],
                               capture_output=True, text=True, check=True).stdout.split()
    for path in untracked:
        lines[path] = None  # every line
    return lines


def named_files(root, names):
    files = {}
    for name in names:
        full = os.path.join(root, name)
        if os.path.isdir(full):
            for folder, subfolders, entries in os.walk(full):
                subfolders.sort()
                for entry in sorted(entries):
                    files[os.path.relpath(os.path.join(folder, entry), root)] = None
        elif os.path.isfile(full):
            files[os.path.relpath(full, root)] = None
        else:
            sys.exit(f"plant-faults: no file or folder {name}")
    return files


# ---------------------------------------------------------------------------------------------
# The faults, by language. Each operator takes a line and gives (what, faulty line) pairs.


def language(path, text):
    # Objective-C++ builds on a Mac only: planted elsewhere, nothing would hold or run it.
    if path.endswith(".mm") and sys.platform != "darwin":
        return None
    if path.endswith((".cpp", ".h", ".mm", ".h.in")):
        return "cpp"
    if path.endswith(".py"):
        return "python"
    if path.endswith((".cmake", "CMakeLists.txt")):
        return "cmake"
    first = text.split("\n", 1)[0]
    if path.endswith(".sh") or re.match(r"#!.*\b(ba)?sh\b", first):
        return "shell"
    return None


def masked(line, comment):
    """The line with the insides of its string literals and its comment blanked, so that an
    operator sees code only; same length, so positions carry over."""
    out, quote, i = [], None, 0
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\" and i + 1 < len(line):
                out += "  "
                i += 2
                continue
            out.append(c if c == quote else " ")
            quote = None if c == quote else quote
        elif c in "\"'":
            quote = c
            out.append(c)
        elif line.startswith(comment, i) and (comment != "#" or i == 0 or line[i - 1] in " \t"):
            out.append(" " * (len(line) - i))
            break
        else:
            out.append(c)
        i += 1
    return "".join(out)


def swaps(line, code, pairs):
    """Each occurrence in the code of a pair's left side, replaced by its right side."""
    found = []
    for pattern, replacement, what in pairs:
        for match in re.finditer(pattern, code):
            a, b = match.span()
            found.append((what, line[:a] + match.expand(replacement) + line[b:]))
    return found


ERRNOS = ["ENOENT", "ENOTDIR", "EISDIR", "EEXIST", "ENOTEMPTY", "EIO", "ENOSPC", "EROFS",
          "EINVAL", "ENOLCK", "ENOTSUP", "EOPNOTSUPP", "ENOSYS", "EXDEV", "EMLINK", "ELOOP",
          "EAGAIN", "EWOULDBLOCK", "EINTR", "EPERM", "EACCES", "EBUSY", "ENAMETOOLONG"]


def enum_neighbours(root):
    """{"Kind::File": "Kind::Folder", ...}: each enumerator of src/'s enum classes and the next
    one of its enum (the last one's neighbour is the first)."""
    neighbours = {}
    for folder, _, files in os.walk(os.path.join(root, "src")):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as file:
                text = re.sub(r"//[^\n]*", "", file.read())
            for enum, body in re.findall(r"enum class (\w+)[^{;]*\{([^}]*)\}", text):
                names = [re.match(r"\s*(\w+)", item).group(1) for item in body.split(",")
                         if re.match(r"\s*\w", item)]
                for i, value in enumerate(names):
                    if len(names) > 1:
                        neighbours[f"{enum}::{value}"] = f"{enum}::{names[(i + 1) % len(names)]}"
    return neighbours


COMPARISONS = [(r" == ", " != ", "== to !="), (r" != ", " == ", "!= to =="),
               (r" < ", " <= ", "< to <="), (r" <= ", " < ", "<= to <"),
               (r" > ", " >= ", "> to >="), (r" >= ", " > ", ">= to >")]


def forced(line, span, true, false):
    """The condition at `span` of the line forced true, and forced false."""
    if span is None:
        return []
    start, end = span
    return [(what, line[:start] + value + line[end:])
            for value, what in ((true, "condition forced true"), (false, "condition forced false"))]


def cpp_condition(code):
    """Where the condition of `if (...)` stands: inside its parentheses, on this line."""
    match = re.search(r"\bif\s*\(", code)
    if not match:
        return None
    depth = 0
    for i in range(match.end() - 1, len(code)):
        depth += {"(": 1, ")": -1}.get(code[i], 0)
        if depth == 0:
            return match.end(), i
    return None


def python_condition(code):
    """Where the condition of `if ...:` stands, on this line."""
    match = re.search(r"\bif\s+", code)
    end = code.rfind(":")
    return (match.end(), end) if match and end > match.end() else None


def guard_removed(line, code, previous, words, empty):
    """A return, throw or continue that a condition guards, dropped."""
    statement = re.match(r"(\s*)(" + "|".join(words) + r")\b", code)
    # Guarded: the line after a condition that has no body of its own on its line.
    if statement and re.match(r"\s*(\}\s*)?(if|else)\b", previous) and not previous.rstrip(
    ).endswith(("{", ";")):
        return [(f"{statement.group(2)} guard removed", statement.group(1) + empty)]
    inline = re.match(r"(\s*if\s*\(.*\)\s*)(" + "|".join(words) + r")\b.*;\s*$", code)
    if inline:
        return [(f"{inline.group(2)} guard removed", line[:inline.end(1)] + empty.strip())]
    return []


def cpp_faults(line, code, previous, enums):
    faults = swaps(line, code, COMPARISONS + [
        (r" && ", " || ", "&& to ||"), (r" \|\| ", " && ", "|| to &&"),
        (r"(?<![\w!=<>])!(?=[\w(*])", "", "negation dropped"),
        (r"\btrue\b", "false", "true to false"), (r"\bfalse\b", "true", "false to true")])
    faults += swaps(line, code, [(rf"\b{e}\b", ERRNOS[(i + 1) % len(ERRNOS)], f"{e} to neighbour")
                                 for i, e in enumerate(ERRNOS)])
    faults += swaps(line, code, [(rf"\b{re.escape(value)}\b", other, f"{value} to {other}")
                                 for value, other in enums.items()])
    faults += forced(line, cpp_condition(code), "true", "false")
    faults += guard_removed(line, code, previous, ["return", "throw", "continue"], ";")
    return faults


def python_faults(line, code, previous, _):
    faults = swaps(line, code, COMPARISONS + [
        (r" and ", " or ", "and to or"), (r" or ", " and ", "or to and"),
        (r"\bnot ", "", "not dropped"),
        (r"\bTrue\b", "False", "True to False"), (r"\bFalse\b", "True", "False to True")])
    if not re.search(r"\bfor\b", code):  # "for x in" is no test to turn around
        faults += swaps(line, code, [(r" in ", " not in ", "in to not in")])
    faults += forced(line, python_condition(code), "True", "False")
    faults += guard_removed(line, code, previous, ["return", "raise", "continue", "sys.exit"],
                            "pass")
    return faults


def shell_faults(line, code, previous, _):
    faults = swaps(line, code, [
        (r"\s*\|\|\s*(fail|exit|return|die|finish|abort)\b.*$", "", "|| guard dropped"),
        (r"(?<=\s)-z(?=\s)", "-n", "-z to -n"), (r"(?<=\s)-n(?=\s)", "-z", "-n to -z"),
        (r" == ", " != ", "== to !="), (r" != ", " == ", "!= to =="),
        (r" -eq ", " -ne ", "-eq to -ne"), (r" -ne ", " -eq ", "-ne to -eq"),
        (r" -lt ", " -le ", "-lt to -le"), (r" -gt ", " -ge ", "-gt to -ge")])
    # A quoted expansion unquoted: found on the line itself, since the quotes are the point.
    for match in re.finditer(r'"(\$\{?[\w@#?*]+(\[[@*]\])?\}?|\$\([^"()]*\))"', line):
        if code[match.start()] == '"':
            faults.append(("expansion unquoted",
                           line[:match.start()] + match.group(1) + line[match.end():]))
    if not re.match(r"\s*(if|elif|while|until|\[|\[\[|set|local|case|declare|export)\b", code):
        for match in re.finditer(r"(?<=\s)--?[A-Za-z][\w-]*(=\S*)?(?=\s|$)", code):
            flag = match.group(0).split("=")[0]
            # In a test ([ ], [[ ]], test), -z, -f and the rest are operators, not flags.
            if not re.search(r"\[|\btest\b", code[:match.start()]):
                faults.append((f"flag {flag} dropped",
                               line[:match.start() - 1] + line[match.end():]))
    return faults


def cmake_faults(line, code, previous, _):
    return swaps(line, code, [
        (r"\bOR\b", "AND", "OR to AND"), (r"\bAND\b", "OR", "AND to OR"),
        (r"\bNOT ", "", "NOT dropped"), (r"\bFATAL_ERROR\b", "WARNING", "FATAL_ERROR to WARNING"),
        (r"\bSTREQUAL\b", "STRLESS", "STREQUAL to STRLESS")])


OPERATORS = {"cpp": (cpp_faults, "//"), "python": (python_faults, "#"),
             "shell": (shell_faults, "#"), "cmake": (cmake_faults, "#")}

# Lines no fault is planted in: comments, includes, logging and what only prints, message texts.
ARID = {
    "cpp": re.compile(r"\s*(//|/?\*|#\s*(include|import|pragma)|q(C?(Info|Warning|Debug|Critical)"
                      r"|Debug|Warning|Info|Critical)\b|\"|QStringLiteral\(\"|Q_OBJECT|"
                      r"Q_DECLARE|Q_LOGGING)|^\s*$"),
    "python": re.compile(r"\s*(#|print\(|\"|'|import |from \S+ import|\"\"\")|^\s*$"),
    "shell": re.compile(r"\s*(#|echo\b|printf\b|\"|')|^\s*$"),
    "cmake": re.compile(r"\s*(#|message\((STATUS|WARNING)?\s*\"|\")|^\s*$"),
}


class Fault:
    def __init__(self, path, kind, number, what, original, faulty):
        self.path, self.kind, self.number, self.what = path, kind, number, what
        self.original, self.faulty = original, faulty

    def key(self):
        return f"{self.path}:{self.number}:{self.what}:{self.faulty.strip()}"

    def __str__(self):
        return (f"{self.path}:{self.number}: {self.what}: {self.original.strip()}  ->  "
                f"{self.faulty.strip() or '(nothing)'}")


def faults_in(root, path, wanted, enums, seed, every):
    """At most one fault a line, of those `wanted` (None: every line), chosen at random: the
    same ones for the same seed and file, whatever changed in other files. With `every`, each
    fault each line could take."""
    rng = random.Random(f"{seed}:{path}")
    try:
        with open(os.path.join(root, path), encoding="utf-8") as file:
            text = file.read()
    except (UnicodeDecodeError, OSError):
        return []
    kind = language(path, text)
    if kind is None:
        return []
    operator, comment = OPERATORS[kind]
    found, previous = [], ""
    in_block_comment = in_text = False
    for number, line in enumerate(text.split("\n"), 1):
        code = masked(line, comment)
        if kind == "cpp":
            if in_block_comment or code.lstrip().startswith("/*"):
                in_block_comment = "*/" not in line
                continue
        # A Python text over several lines (a docstring) is prose, not code.
        if kind == "python" and (in_text or line.count('"""') % 2):
            in_text = in_text != bool(line.count('"""') % 2)
            continue
        arid = ARID[kind].match(line)
        if not arid and (wanted is None or number in wanted):
            candidates = [c for c in operator(line, code, previous, enums) if c[1] != line]
            if candidates and not every:
                candidates = [rng.choice(candidates)]
            for what, faulty in candidates:
                found.append(Fault(path, kind, number, what, line, faulty))
        if code.strip():
            previous = code
    return found


# ---------------------------------------------------------------------------------------------
# The rooms' tests.


def read_map(path):
    rooms = []
    with open(path, encoding="utf-8") as file:
        for line in file:
            words = line.split("#", 1)[0].split()
            if words:
                rooms.append((words[0], words[1:]))
    return rooms


def tests_for(rooms, path):
    best = None
    for room, tests in rooms:
        holds = path == room or (room.endswith("/") and path.startswith(room))
        if holds and (best is None or len(room) > len(best[0])):
            best = (room, tests)
    return best[1] if best else []


# ---------------------------------------------------------------------------------------------
# Planting, always put back.


class Planted:
    """The fault in the file while in the `with`; the original back after it, whatever ends it.
    A journal in the build folder lets the next start put back what a kill left."""

    def __init__(self, root, journal, fault):
        self.file = os.path.join(root, fault.path)
        self.journal, self.fault = journal, fault

    def __enter__(self):
        with held_signals():
            return self._plant()

    def _plant(self):
        with open(self.file, "rb") as file:
            self.original = file.read()
        lines = self.original.decode("utf-8").split("\n")
        lines[self.fault.number - 1] = self.fault.faulty
        with open(self.journal, "w", encoding="utf-8") as file:
            json.dump({"file": self.file,
                       "original": base64.b64encode(self.original).decode()}, file)
            file.flush()
            os.fsync(file.fileno())
        write_in_place(self.file, "\n".join(lines).encode("utf-8"))
        return self

    def __exit__(self, *_):
        with held_signals():
            write_in_place(self.file, self.original)
            os.unlink(self.journal)


class held_signals:
    """Ctrl+C and the rest wait while a file is being written: it is never left half written."""

    STOPPING = {signal.SIGINT, signal.SIGTERM, signal.SIGHUP}

    def __enter__(self):
        signal.pthread_sigmask(signal.SIG_BLOCK, self.STOPPING)

    def __exit__(self, *_):
        signal.pthread_sigmask(signal.SIG_UNBLOCK, self.STOPPING)


def write_in_place(path, data):
    # In place, so that the file keeps its mode (an executable script stays one).
    with open(path, "r+b") as file:
        file.write(data)
        file.truncate()
        file.flush()
        os.fsync(file.fileno())


def put_back_after_a_kill(journal):
    if not os.path.exists(journal):
        return
    with open(journal, encoding="utf-8") as file:
        entry = json.load(file)
    write_in_place(entry["file"], base64.b64decode(entry["original"]))
    os.unlink(journal)
    print(f"put back {entry['file']}, which a stopped run had left with a fault in it")


class Stopped(Exception):
    pass


def on_signal(signum, _):
    raise Stopped(signal.Signals(signum).name)


def run(command, timeout, log):
    """Exit status of `command` in a process group of its own, killed whole at the timeout
    (None for a timeout)."""
    process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT,
                               start_new_session=True)
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def build_targets(build):
    """The targets the build folder knows, from the generator's own help target."""
    result = subprocess.run(["cmake", "--build", build, "--target", "help"], capture_output=True,
                            text=True)
    return set(re.findall(r"^(?:\.\.\. )?([\w.-]+)(?::|$| \()", result.stdout, re.MULTILINE))


def test_programs(build, targets):
    """{CTest name: the build's targets it runs}: its namesake, and each whose program its
    command hands on (a script started with the built app, say), which a build of the test's
    namesake alone would leave as it was before the fault."""
    result = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                            capture_output=True, text=True)
    try:
        listing = json.loads(result.stdout)["tests"]
    except (ValueError, KeyError):
        sys.exit(f"plant-faults: ctest could not list the tests of {build}: {result.stderr}")
    programs = {}
    for test in listing:
        words = [test["name"]] + [os.path.basename(word) for word in test.get("command", [])]
        programs[test["name"]] = {word for word in words if word in targets}
    return programs


def judge(fault, tests, build, programs, built, timeout, log):
    """"caught", "survived", "unbuilt" or "no tests". Adds the targets it builds to `built`."""
    if not tests:
        return "no tests"
    pattern = "^(" + "|".join(tests) + ")$"
    if fault.kind in ("cpp", "cmake"):
        wanted = sorted({target for name, targets in programs.items()
                         if re.match(pattern, name) for target in targets})
        if wanted:
            built.update(wanted)
            status = run(["cmake", "--build", build, "--parallel", str(os.cpu_count() or 1),
                          "--target"] + wanted, 1800, log)
            if status != 0:
                return "unbuilt"
    status = run(["ctest", "--test-dir", build, "-R", pattern, "--timeout", str(timeout),
                  "--stop-on-failure", "--no-tests=error"], timeout * (len(tests) + 1) + 60, log)
    return "survived" if status == 0 else "caught"


def main():
    parser = argparse.ArgumentParser(usage=__doc__.split("Usage:")[1].split("Options:")[0])
    parser.add_argument("files", nargs="*")
    parser.add_argument("--base", default=None)
    parser.add_argument("--root", default=ROOT)
    parser.add_argument("--build", default=None)
    parser.add_argument("--map", default=None)
    parser.add_argument("--timeout", type=int, default=120)
    parser.add_argument("--sample", type=int, default=0)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--results", default=None)
    parser.add_argument("--resume", action="store_true")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--every", action="store_true")
    options = parser.parse_args()
    root = os.path.abspath(options.root)
    build = os.path.abspath(options.build or os.path.join(root, "build"))
    journal = os.path.join(build, "plant-faults.journal")
    # One run a tree: two would plant in each other's files and put back each other's faults.
    # A list plants nothing and may look while another run plants.
    tree_lock = os.open(root, os.O_RDONLY)
    try:
        fcntl.flock(tree_lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        if not options.list:
            sys.exit(f"plant-faults: another run is planting faults in {root}; let it end first")
    else:
        if os.path.isdir(build):
            put_back_after_a_kill(journal)

    if not options.files:
        lines = changed_lines(root, options.base or "HEAD~1")
    elif options.base:
        # The change's lines within the files named.
        named = named_files(root, options.files)
        lines = {path: wanted for path, wanted in changed_lines(root, options.base).items()
                 if path in named}
    else:
        lines = named_files(root, options.files)
    enums = enum_neighbours(root)
    every = options.list and options.every
    by_file = {path: faults_in(root, path, wanted, enums, options.seed, every)
               for path, wanted in sorted(lines.items())}
    by_file = {path: faults for path, faults in by_file.items() if faults}
    faults = [fault for path in by_file for fault in by_file[path]]
    if options.sample:
        # Spread over the files: one from each in turn, at random within a file.
        for path in by_file:
            random.Random(f"{options.seed}:{path}:order").shuffle(by_file[path])
        faults, turn = [], 0
        while len(faults) < options.sample and any(len(f) > turn for f in by_file.values()):
            faults += [f[turn] for f in by_file.values() if len(f) > turn]
            turn += 1
        faults = faults[:options.sample]
    rooms = read_map(options.map or os.path.join(root, "scripts", "plant-faults.map"))
    if options.list:
        for fault in faults:
            print(f"{fault}  [{' '.join(tests_for(rooms, fault.path)) or 'no tests'}]")
        print(f"{len(faults)} faults")
        return 0

    done = {}
    if options.results and options.resume and os.path.exists(options.results):
        with open(options.results, encoding="utf-8") as file:
            for line in file:
                entry = json.loads(line)
                done[entry["key"]] = entry
    os.makedirs(build, exist_ok=True)
    programs = test_programs(build, build_targets(build))
    for signum in held_signals.STOPPING:
        signal.signal(signum, on_signal)
    tally, built = {}, set()
    log_path = os.path.join(build, "plant-faults.log")
    try:
        with open(log_path, "w", encoding="utf-8") as log:
            for number, fault in enumerate(faults, 1):
                tests = tests_for(rooms, fault.path)
                if fault.key() in done:
                    verdict = done[fault.key()]["verdict"]
                else:
                    with Planted(root, journal, fault):
                        log.write(f"== {fault.key()}\n")
                        log.flush()
                        verdict = judge(fault, tests, build, programs, built, options.timeout,
                                        log)
                    if options.results:
                        with open(options.results, "a", encoding="utf-8") as results:
                            results.write(json.dumps({
                                "key": fault.key(), "path": fault.path, "line": fault.number,
                                "what": fault.what, "faulty": fault.faulty.strip(),
                                "tests": tests, "verdict": verdict}, ensure_ascii=False) + "\n")
                tally[verdict] = tally.get(verdict, 0) + 1
                mark = {"survived": "SURVIVED", "unbuilt": "did not build"}.get(verdict, verdict)
                print(f"[{number}/{len(faults)}] {mark} {fault}" +
                      ("" if verdict == "caught" else f"  (ran: {' '.join(tests) or 'none'})"),
                      flush=True)
    except Stopped as stop:
        print(f"stopped by {stop}; the file is back as it was")
    finally:
        # What was built with a fault in it is built again from the sources as they are.
        if built:
            subprocess.run(["cmake", "--build", build, "--parallel", str(os.cpu_count() or 1),
                            "--target"] + sorted(built),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    planted = sum(tally.values())
    print(f"planted {planted}: caught {tally.get('caught', 0)}, survived "
          f"{tally.get('survived', 0)}, did not build {tally.get('unbuilt', 0)}, no tests "
          f"{tally.get('no tests', 0)}; build and test output in {log_path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
