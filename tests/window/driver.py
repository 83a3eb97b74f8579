#!/usr/bin/env python3
"""Drives the finished window as a screen reader or an automation script does, through every row
of scenarios.json: the built app started in a throw-away home, with a stand-in Excel; controls
found by role and accessible name, pressed, texts read; the disk checked after each step. On a
failure it prints the window's whole accessible tree and the app's own output.

The platform's accessibility interface is a backend's: AT-SPI on Linux (atspi_backend.py, under
Debian's own Python, inside run-linux.sh's virtual display and session bus), the macOS
accessibility API on a Mac (ax_backend.py, through a small Swift helper, from run-macos.sh).
Both hand this driver the same plain tree of nodes.

For a person trying the whole flow (scripts/run.sh --try), on Linux, in a HOME that it keeps
and prints at the end with what the installer wrote there: --trial runs the table's trial row
alone, a picture of the screen after each step into PICTURES; --open prepares that row's home and Excel and
opens the window for the person, until they close it.

Usage: driver.py linux|mac APP MANIFEST [ROW-NAME-PART]
       driver.py linux APP MANIFEST --open HOME
       driver.py linux APP MANIFEST --trial HOME PICTURES
"""

import json
import os
import re
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from rows import Rows  # noqa: E402

from accessible import WAIT, Failure, button, dump, shown  # noqa: E402

ADDIN = "5e2a7c41-0b93-4d68-a1f7-92c4e0d3b815.manifest.xml"
SIDELOAD = "Library/Containers/com.microsoft.Excel/Data/Documents/wef"
BACKUPS = "Library/Application Support/Brimo/ExcelInstaller/backups"
REMOVAL = "Удалить подключение"
CONNECT = "Подключить к Excel"


# ---------------------------------------------------------------------------------------------
# One row.


class Scene:
    def __init__(self, row, table, backend, app_path, manifest, home=None, pictures=None):
        self.row, self.table, self.backend = row, table, backend
        self.kept = home is not None
        self.home = os.path.realpath(home or tempfile.mkdtemp(prefix="window-scenario-"))
        self.pictures = pictures  # a trial's folder for a picture after each step
        with open(manifest, "rb") as file:
            self.bundled = file.read()
        # Our add-in as an earlier release shipped it: another version, the same identifier.
        self.earlier = re.sub(rb"<Version>[^<]*</Version>", b"<Version>0.9.0.1</Version>",
                              self.bundled, count=1)
        self.foreign = b"<?xml version=\"1.0\"?><OfficeApp><Id>another</Id></OfficeApp>\n"
        self.kinds = {"bundled": self.bundled, "earlier": self.earlier, "foreign": self.foreign}
        self.app_path = app_path
        self.output = self.path("app-output.txt")
        self.figures = {}
        self.ran_as = None  # the architecture the support log says the program ran as
        self.pressed_connect = None

    def path(self, *parts):
        return os.path.join(self.home, *parts)

    def tree(self):
        return self.backend.tree(self)

    def prepare(self):
        if self.earlier == self.bundled:
            raise Failure("the bundled manifest states no version to change")
        self.backend.prepare(self)
        if self.row["before"] != "nothing":
            os.makedirs(self.path(SIDELOAD))
            with open(self.path(SIDELOAD, ADDIN), "wb") as file:
                file.write(self.kinds[self.row["before"]])

    def start(self):
        started = time.time()
        self.backend.start(self)
        # A first start under a sanitizer, on a busy machine, takes longer than a press.
        # A named button of the app's own content: the window's frame comes first, and its
        # buttons have no names.
        self.wait_for(lambda: [n for n in shown(self.tree(), "push button") if n.name.strip()],
                      "the window's buttons", 3 * WAIT)
        self.figures["open to window"] = time.time() - started

    def wait_for(self, condition, what, seconds=WAIT):
        deadline = time.time() + seconds
        while True:
            try:
                result = condition()
                if result:
                    return result
            except Failure:
                if time.time() >= deadline:
                    raise
            if time.time() >= deadline:
                raise Failure(f"waited {seconds} s for {what}")
            time.sleep(0.1)

    # -- steps

    def step(self, step):
        if "press" in step:
            target = self.wait_for(lambda: button(self.tree(), step["press"]),
                                   f"«{step['press']}»")
            if step["press"] == CONNECT:
                self.pressed_connect = time.time()
            target.press()
        elif "alert" in step:
            self.answer_alert(step["alert"])
        elif "keys" in step:
            self.backend.keys(self, step["keys"])
        elif "check" in step:
            self.settle(step["check"])

    def answer_alert(self, answer):
        expected = self.table["alert"]

        def alert():
            found = shown(self.tree(), "alert")
            return found[0] if found else None

        box = self.wait_for(alert, "the removal alert")
        if self.backend.platform in expected["titleShownOn"] and box.name != expected["title"]:
            raise Failure(f"the alert is titled «{box.name}»")
        labels = [n.name for n in shown(box, "label")]
        for text in (expected["text"], expected["informative"]):
            if text not in labels:
                raise Failure(f"the alert does not say «{text}»: {labels}")
        answering = self.wait_for(lambda: button(alert(), answer), f"«{answer}»")
        self.picture(self.step_number, {"alert": answer})
        answering.press()
        self.wait_for(lambda: alert() is None, "the alert to close")

    def picture(self, index, step):
        """In a trial, the screen as a person would see it, and what stands where the installer
        writes."""
        if self.pictures is None:
            return
        what = "-".join(v for v in step.values() if isinstance(v, str)) or "check"
        picture = os.path.join(self.pictures, f"{index:02d}-{what}.png".replace(" ", "-"))
        self.backend.screen_picture(picture)
        print(f"step {index}, {json.dumps(step, ensure_ascii=False)[:60]}:\n"
              f"  picture: {picture}\n  " + "\n  ".join(installer_files(self)), flush=True)

    # -- checks

    def settle(self, check):
        """Waits until every part of the check holds; fails with the parts that do not."""
        deadline = time.time() + WAIT
        while True:
            try:
                problems = self.problems(check)
            except Failure as unreadable:  # a window closing, say: asked again
                problems = [str(unreadable)]
            if not problems or time.time() >= deadline:
                break
            time.sleep(0.2)
        if problems:
            raise Failure("; ".join(problems))
        if self.pressed_connect and check.get("texts", "").startswith("installed"):
            self.figures["connect to connected"] = time.time() - self.pressed_connect
            self.pressed_connect = None

    def problems(self, check):
        problems = []
        if "running" in check:
            running, status = self.backend.running(self)
            if running != check["running"]:
                problems.append("the app runs" if running else "the app has ended")
            if not running:
                if status != 0:
                    problems.append(f"the app ended with {status}")
                return problems
        root = self.tree()
        labels = [n.name for n in shown(root, "label")]
        buttons = {n.name: n for n in shown(root, "push button")}
        if "texts" in check:
            for text in self.table["texts"][check["texts"]]:
                if text not in labels:
                    problems.append(f"no text «{text}»")
        if "primary" in check and check["primary"] not in buttons:
            problems.append(f"no button «{check['primary']}» (buttons: {sorted(buttons)})")
        if "enabled" in check and check.get("primary") in buttons:
            if buttons[check["primary"]].enabled != check["enabled"]:
                problems.append(f"«{check['primary']}» is "
                                f"{'enabled' if not check['enabled'] else 'disabled'}")
        if "removal" in check and (REMOVAL in buttons) != check["removal"]:
            problems.append("the removal button " +
                            ("is missing" if check["removal"] else "is shown"))
        if "addin" in check:
            problems += self.addin_problems(check["addin"])
        if "backups" in check:
            problems += self.backup_problems(check["backups"])
        if "excelStarted" in check and self.backend.excel_started(self) != check["excelStarted"]:
            problems.append("the stand-in Excel was " +
                            ("not started" if check["excelStarted"] else "started"))
        if check.get("menuBar") is False and shown(root, "menu bar"):
            problems.append("a menu bar is shown")
        if "clipboard" in check:
            clipboard = self.backend.clipboard(self)
            if clipboard != check["clipboard"]:
                problems.append(f"the clipboard holds {clipboard!r}")
        if check.get("shown") == "log folder":
            expected = "file://" + os.path.dirname(self.backend.log_file(self.home))
            asked = self.backend.shown_in_file_manager(self)
            if asked != [expected]:
                problems.append(f"the file manager was asked to show {asked}, not {expected}")
        problems += [f"a {n.role} without a name" for n in shown(root)
                     if n.role in ("label", "push button") and not n.name.strip()]
        return problems

    def addin_problems(self, kind):
        folder = self.path(SIDELOAD)
        entries = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        if kind == "nothing":
            return [] if not entries else [f"the sideload folder holds {entries}"]
        if entries != [ADDIN]:
            return [f"the sideload folder holds {entries}, not the add-in alone"]
        with open(os.path.join(folder, ADDIN), "rb") as file:
            if file.read() != self.kinds[kind]:
                return [f"the add-in's file is not the {kind} manifest"]
        return []

    def backup_problems(self, kinds):
        folder = self.path(BACKUPS)
        names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        held = []
        for name in names:
            with open(os.path.join(folder, name), "rb") as file:
                content = file.read()
            held.append(next((k for k, v in self.kinds.items() if v == content), name))
        return [] if sorted(held) == sorted(kinds) else [f"the backups are {held}, not {kinds}"]

    def support_log_problems(self):
        """The support log in the throw-away home, with the facts the program writes once its
        window is drawn."""
        log = self.backend.log_file(self.home)
        if not os.path.exists(log):
            return ["the support log is not in the throw-away home"]
        with open(log, encoding="utf-8", errors="replace") as file:
            said = file.read()
        if "installer: the add-in's manifest: " not in said:
            return ["the support log has no start-up facts"]
        # The half of a universal bundle that must run here (x86_64 on an Intel Mac).
        architecture = os.environ.get("SCENARIO_ARCHITECTURE", "")
        ran = re.search(r"the program runs as (\S+)", said)
        if architecture and (not ran or ran.group(1) != architecture):
            return [f"the program ran as {ran.group(1) if ran else 'nothing the log says'}, "
                    f"not {architecture}"]
        self.ran_as = ran.group(1) if ran else None
        return []


def places_in(home, backend):
    """What the installer could change in a home, as it stands: the add-in's folder, the
    backups and the support log's folder, each entry with its size and time."""
    state = {}
    for place in (SIDELOAD, BACKUPS, os.path.dirname(backend.log_file(home))):
        folder = os.path.join(home, place)
        if not os.path.isdir(folder):
            state[place] = None
            continue
        state[place] = {}
        for name in sorted(os.listdir(folder)):
            info = os.lstat(os.path.join(folder, name))
            state[place][name] = (info.st_size, info.st_mtime_ns)
    return state


class RealHome:
    """The home of whoever runs the driver, as it stood when the driver began a row: it must
    come out as it went in, so that the driver is safe on a maintainer's own computer."""

    def __init__(self, backend):
        self.path, self.backend = os.path.expanduser("~"), backend
        self.before = places_in(self.path, backend)

    def change(self):
        """None, or how it changed."""
        now = places_in(self.path, self.backend)
        return None if now == self.before else f"the real home ({self.path}) changed: {now}"


def run_row(number, row, table, backend, app_path, manifest, trial=(None, None)):
    """None, or what went wrong, with the accessible tree and the app's output; and the row's
    figures; the architecture the program ran as."""
    real_home = RealHome(backend)
    scene = Scene(row, table, backend, app_path, manifest, *trial)
    problem = None
    try:
        scene.prepare()
        scene.start()
        for index, step in enumerate(row["steps"], 1):
            scene.step_number = index
            try:
                scene.step(step)
            except Failure as failure:
                raise Failure(f"step {index} {json.dumps(step, ensure_ascii=False)}: {failure}")
            if "alert" not in step:  # an alert is pictured while it is open
                scene.picture(index, step)
        problems = scene.support_log_problems()
        if changed := real_home.change():
            problems.append(changed)
        if problems:
            raise Failure("; ".join(problems))
    except Failure as failure:
        try:
            tree = dump(scene.tree()) if backend.running(scene)[0] else "(ended)"
        except Failure as unreadable:
            tree = f"(not readable: {unreadable})"
        output = ""
        if os.path.exists(scene.output):
            with open(scene.output, encoding="utf-8", errors="replace") as file:
                output = file.read()
        problem = (f"{failure}\n  the accessible tree:\n{tree}\n  the app said:\n{output}" +
                   backend.after_failure(scene))
    finally:
        backend.picture(scene, number)
        # What the row started ends with it; a tool that fails to end it fails the row.
        try:
            backend.stop(scene)
        except Failure as failure:
            problem = (problem + "\n  and after it: " if problem else "after the row: ") + \
                str(failure)
        if not scene.kept:
            shutil.rmtree(scene.home, ignore_errors=True)
    return problem, scene.figures, scene.ran_as


def installer_files(scene):
    """Where the installer writes in the scene's home, and what stands there now."""
    lines = []
    for place in (SIDELOAD, BACKUPS, os.path.dirname(scene.backend.log_file(scene.home))):
        folder = scene.path(place)
        names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        lines += [os.path.join(folder, name) for name in names] or [
            f"{folder}: {'empty' if os.path.isdir(folder) else 'not there'}"]
    return lines


def open_for_a_person(row, table, backend, app_path, manifest, home):
    """The trial row's home and Excel, and the window open in it until the person closes it;
    then what it wrote, and whether the real home came out as it went in."""
    real_home = RealHome(backend)
    scene = Scene(row, table, backend, app_path, manifest, home)
    try:
        scene.prepare()
        backend.start(scene)  # no accessibility needed: a person drives it
        print(f"The window is open in the trial home {scene.home}; close it to end the trial.",
              flush=True)
        scene.process.wait()
    finally:
        backend.stop(scene)
        print("What the installer wrote in the trial home:\n  " +
              "\n  ".join(installer_files(scene)))
    if changed := real_home.change():
        sys.exit(f"FAIL: {changed}")


def load_backend(name):
    if name == "linux":
        import atspi_backend
        return atspi_backend.Backend()
    if name == "mac":
        import ax_backend
        return ax_backend.Backend()
    sys.exit(__doc__.split("Usage:")[1].strip())


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: " + __doc__.split("Usage:")[1].strip())
    backend = load_backend(sys.argv[1])
    app_path, manifest = sys.argv[2], sys.argv[3]
    mode = sys.argv[4] if len(sys.argv) > 4 and sys.argv[4].startswith("--") else None
    arguments = {None: (4, 5), "--open": (6, 6), "--trial": (7, 7)}.get(mode, (0, 0))
    if not arguments[0] <= len(sys.argv) <= arguments[1]:
        sys.exit("usage: " + __doc__.split("Usage:")[1].strip())
    only = sys.argv[4] if len(sys.argv) == 5 and not mode else ""
    with open(os.path.join(HERE, "scenarios.json"), encoding="utf-8") as file:
        table = json.load(file)
    if mode:
        row = next(row for row in table["rows"] if row.get("trial"))
        if mode == "--open":
            return open_for_a_person(row, table, backend, app_path, manifest, sys.argv[5])
        problem, _, _ = run_row(1, row, table, backend, app_path, manifest,
                                (sys.argv[5], sys.argv[6]))
        print(f"FAIL: {problem}" if problem else "The trial ran as the window scenarios expect.")
        sys.exit(1 if problem else 0)
    rows, figures, architectures = Rows(), {}, set()
    for number, row in enumerate(table["rows"], 1):
        if only not in row["name"] or backend.platform not in row.get("platforms",
                                                                         [backend.platform]):
            continue
        started = time.time()
        problem, found, ran_as = run_row(number, row, table, backend, app_path, manifest)
        architectures |= {ran_as} - {None}
        for name, seconds in found.items():
            figures.setdefault(name, []).append(seconds)
        after = f" ({time.time() - started:.1f} s)"
        rows.row(row["name"], [problem] if problem else [], after=after)
        backend.summary(f"| {'PASS' if not problem else 'FAIL'} | {row['name']} |{after} |")
    for name, seconds in figures.items():
        line = (f"{name}: median {statistics.median(seconds):.2f} s, most "
                f"{max(seconds):.2f} s, over {len(seconds)} rows")
        print(line)
        backend.summary(f"| figure | {line} | |")
    if architectures:
        line = f"the program ran as: {', '.join(sorted(architectures))}"
        print(line)
        backend.summary(f"| figure | {line} | |")
    rows.finish()


if __name__ == "__main__":
    main()
