#!/usr/bin/python3
"""Drives the finished window through AT-SPI, as a screen reader or an automation script does,
through every row of scenarios.json: the built app started in a throw-away home, with a stand-in
Excel that the freedesktop backend finds by its desktop entry; controls found by role and
accessible name, pressed, texts read; the disk checked after each step. On a failure it prints
the window's whole accessible tree and the app's own output.

Runs under Debian's own Python (python3-pyatspi's bindings), inside a virtual display and a
session bus of its own (run-linux.sh). Usage: atspi_driver.py APP MANIFEST [ROW-NAME-PART]
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import re

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from rows import Rows  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ADDIN = "5e2a7c41-0b93-4d68-a1f7-92c4e0d3b815.manifest.xml"
SIDELOAD = "Library/Containers/com.microsoft.Excel/Data/Documents/wef"
BACKUPS = "Library/Application Support/Brimo/ExcelInstaller/backups"
WAIT = 10  # seconds a step's outcome may take to show


class Failure(Exception):
    pass


# ---------------------------------------------------------------------------------------------
# The accessible tree.


def walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def enabled(node):
    return node.get_state_set().contains(Atspi.StateType.ENABLED)


def shown_nodes(app, role=None):
    return [n for n in walk(app) if showing(n) and (role is None or n.get_role_name() == role)]


def dump(app):
    lines = []

    def visit(node, depth):
        states = node.get_state_set()
        flags = [name for name, state in (("showing", Atspi.StateType.SHOWING),
                                          ("enabled", Atspi.StateType.ENABLED),
                                          ("focused", Atspi.StateType.FOCUSED))
                 if states.contains(state)]
        lines.append(f"{'  ' * depth}{node.get_role_name()} {node.get_name()!r} "
                     f"[{', '.join(flags)}]")
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None:
                visit(child, depth + 1)

    if app is not None:
        visit(app, 0)
    return "\n".join(lines) or "(no accessible application)"


def application(pid, deadline):
    while time.time() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == pid and app.get_child_count() > 0:
                return app
        time.sleep(0.1)
    raise Failure("the app never showed an accessible window")


def button(app, name):
    found = [n for n in shown_nodes(app, "push button") if n.get_name() == name]
    if not found:
        raise Failure(f"no button named «{name}» on screen")
    return found[0]


# ---------------------------------------------------------------------------------------------
# One row.


class Scene:
    def __init__(self, row, table, app_path, manifest):
        self.row, self.table = row, table
        self.home = tempfile.mkdtemp(prefix="window-scenario-")
        with open(manifest, "rb") as file:
            self.bundled = file.read()
        # Our add-in as an earlier release shipped it: another version, the same identifier.
        self.earlier = re.sub(rb"<Version>[^<]*</Version>", b"<Version>0.9.0.1</Version>",
                              self.bundled, count=1)
        if self.earlier == self.bundled:
            raise Failure("the bundled manifest states no version to change")
        self.foreign = b"<?xml version=\"1.0\"?><OfficeApp><Id>another</Id></OfficeApp>\n"
        self.kinds = {"bundled": self.bundled, "earlier": self.earlier, "foreign": self.foreign}
        self.record = os.path.join(self.home, "excel-started")
        self.shown = os.path.join(self.home, "shown-in-file-manager")
        self.standin = os.path.join(self.home, "bin", "excel-standin.sh")
        self.app_path = app_path
        self.process = None
        self.output = os.path.join(self.home, "app-output.txt")
        self.app = None

    def path(self, *parts):
        return os.path.join(self.home, *parts)

    def prepare(self):
        os.makedirs(self.path("bin"))
        os.makedirs(self.path("no-system-entries"))
        with open(self.standin, "w", encoding="utf-8") as file:
            # Stays an "sh script" process, as the backend recognises a script's program.
            file.write(f'echo started >> "{self.record}"\nsleep 600\n')
        # What the desktop's file manager is asked to show (F1).
        with open(self.path("bin", "xdg-open"), "w", encoding="utf-8") as file:
            file.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.shown}"\n')
        os.chmod(self.path("bin", "xdg-open"), 0o755)
        if self.row["excel"] != "none":
            entries = self.path(".local", "share", "applications")
            os.makedirs(entries)
            with open(os.path.join(entries, "com.microsoft.Excel.desktop"), "w",
                      encoding="utf-8") as file:
                file.write("[Desktop Entry]\nType=Application\nName=Excel (stand-in)\n"
                           f"Exec=sh {self.standin}\n")
        if self.row["excel"] == "running":
            subprocess.Popen(["sh", self.standin], start_new_session=True,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.wait_for(lambda: os.path.exists(self.record), "the running stand-in Excel")
            os.unlink(self.record)
        if self.row["before"] != "nothing":
            os.makedirs(self.path(SIDELOAD))
            with open(self.path(SIDELOAD, ADDIN), "wb") as file:
                file.write(self.kinds[self.row["before"]])

    def environment(self):
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("XDG_", "QT_"))}
        env.update({"HOME": self.home, "XDG_DATA_DIRS": self.path("no-system-entries"),
                    "XDG_RUNTIME_DIR": self.path("runtime"),
                    "PATH": self.path("bin") + ":" + env.get("PATH", "/usr/bin:/bin"),
                    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_QPA_PLATFORM": "xcb"})
        os.makedirs(self.path("runtime"), mode=0o700)
        return env

    def start(self):
        with open(self.output, "wb") as output:
            self.process = subprocess.Popen([self.app_path], env=self.environment(),
                                            stdout=output, stderr=subprocess.STDOUT,
                                            start_new_session=True)
        self.app = application(self.process.pid, time.time() + 30)
        self.wait_for(lambda: shown_nodes(self.app, "push button"), "the window's buttons")

    def stop(self):
        if self.process and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        # Each stand-in Excel leads a session of its own (a detached start), its sleep with it.
        for pid in os.listdir("/proc"):
            if pid.isdigit():
                try:
                    with open(f"/proc/{pid}/cmdline", "rb") as file:
                        if self.standin.encode() in file.read():
                            os.killpg(os.getpgid(int(pid)), signal.SIGKILL)
                except OSError:
                    pass

    def wait_for(self, condition, what):
        deadline = time.time() + WAIT
        while True:
            try:
                result = condition()
                if result:
                    return result
            except Failure:
                if time.time() >= deadline:
                    raise
            if time.time() >= deadline:
                raise Failure(f"waited {WAIT} s for {what}")
            time.sleep(0.1)

    # -- steps

    def step(self, step):
        if "press" in step:
            self.wait_for(lambda: button(self.app, step["press"]), f"«{step['press']}»").do_action(0)
        elif "alert" in step:
            self.answer_alert(step["alert"])
        elif "keys" in step:
            self.keys(step["keys"])
        elif "check" in step:
            self.settle(step["check"])

    def answer_alert(self, answer):
        expected = self.table["alert"]

        def alert():
            found = [n for n in shown_nodes(self.app, "alert")]
            return found[0] if found else None

        box = self.wait_for(alert, "the removal alert")
        if box.get_name() != expected["title"]:
            raise Failure(f"the alert is titled «{box.get_name()}»")
        labels = [n.get_name() for n in shown_nodes(box, "label")]
        for text in (expected["text"], expected["informative"]):
            if text not in labels:
                raise Failure(f"the alert does not say «{text}»: {labels}")
        self.wait_for(lambda: button(box, answer), f"«{answer}»").do_action(0)
        self.wait_for(lambda: alert() is None, "the alert to close")

    def keys(self, chord):
        # The keys a user types go to the window that has the keyboard. No window manager runs
        # here to give it the focus on a click, so the driver gives it, then types (XTest).
        windows = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                                  str(self.process.pid)], capture_output=True, text=True,
                                 timeout=WAIT).stdout.split()
        if not windows:
            raise Failure("the app has no visible window to type into")
        subprocess.run(["xdotool", "windowfocus", "--sync", windows[0], "key", chord],
                       check=True, timeout=WAIT)

    # -- checks

    def settle(self, check):
        """Waits until every part of the check holds; fails with the parts that do not."""
        deadline = time.time() + WAIT
        while True:
            problems = self.problems(check)
            if not problems or time.time() >= deadline:
                break
            time.sleep(0.2)
        if problems:
            raise Failure("; ".join(problems))

    def problems(self, check):
        problems = []
        if "running" in check:
            running = self.process.poll() is None
            if running != check["running"]:
                problems.append("the app runs" if running else "the app has ended")
            if not running:
                if self.process.returncode != 0:
                    problems.append(f"the app ended with {self.process.returncode}")
                return problems
        labels = [n.get_name() for n in shown_nodes(self.app, "label")]
        buttons = {n.get_name(): n for n in shown_nodes(self.app, "push button")}
        if "texts" in check:
            for text in self.table["texts"][check["texts"]]:
                if text not in labels:
                    problems.append(f"no text «{text}»")
        if "primary" in check and check["primary"] not in buttons:
            problems.append(f"no button «{check['primary']}» (buttons: {sorted(buttons)})")
        if "enabled" in check and check.get("primary") in buttons:
            if enabled(buttons[check["primary"]]) != check["enabled"]:
                problems.append(f"«{check['primary']}» is "
                                f"{'enabled' if not check['enabled'] else 'disabled'}")
        if "removal" in check and ("Удалить подключение" in buttons) != check["removal"]:
            problems.append("the removal button " +
                            ("is missing" if check["removal"] else "is shown"))
        if "addin" in check:
            problems += self.addin_problems(check["addin"])
        if "backups" in check:
            problems += self.backup_problems(check["backups"])
        if "excelStarted" in check and os.path.exists(self.record) != check["excelStarted"]:
            problems.append("the stand-in Excel was " +
                            ("not started" if check["excelStarted"] else "started"))
        if check.get("menuBar") is False and shown_nodes(self.app, "menu bar"):
            problems.append("a menu bar is shown")
        if "clipboard" in check:
            clipboard = subprocess.run(["xclip", "-o", "-selection", "clipboard"],
                                       capture_output=True, text=True, timeout=10).stdout
            if clipboard != check["clipboard"]:
                problems.append(f"the clipboard holds {clipboard!r}")
        if check.get("shown") == "log folder":
            expected = "file://" + self.path(".local", "state", "brimo-excel-installer")
            shown = open(self.shown).read().split() if os.path.exists(self.shown) else []
            if shown != [expected]:
                problems.append(f"the file manager was asked to show {shown}, not {expected}")
        problems += self.unnamed()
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

    def unnamed(self):
        """Every text and control on screen has a name a screen reader reads."""
        return [f"a {n.get_role_name()} without a name"
                for n in shown_nodes(self.app) if n.get_role_name() in ("label", "push button")
                and not (n.get_name() or "").strip()]

    def support_log_problems(self):
        log = self.path(".local", "state", "brimo-excel-installer", "installer.log")
        return [] if os.path.exists(log) else ["the support log is not in the throw-away home"]


def run_row(row, table, app_path, manifest):
    scene = Scene(row, table, app_path, manifest)
    try:
        scene.prepare()
        scene.start()
        for number, step in enumerate(row["steps"], 1):
            try:
                scene.step(step)
            except Failure as failure:
                raise Failure(f"step {number} {json.dumps(step, ensure_ascii=False)}: {failure}")
        problems = scene.support_log_problems()
        if problems:
            raise Failure("; ".join(problems))
        return None
    except Failure as failure:
        tree = dump(scene.app) if scene.process and scene.process.poll() is None else "(ended)"
        with open(scene.output, encoding="utf-8", errors="replace") as file:
            output = file.read()
        return f"{failure}\n  the accessible tree:\n{tree}\n  the app said:\n{output}"
    finally:
        scene.stop()
        shutil.rmtree(scene.home, ignore_errors=True)


def main():
    app_path, manifest = sys.argv[1], sys.argv[2]
    only = sys.argv[3] if len(sys.argv) > 3 else ""
    with open(os.path.join(HERE, "scenarios.json"), encoding="utf-8") as file:
        table = json.load(file)
    rows = Rows()
    for row in table["rows"]:
        if only not in row["name"] or "linux" not in row.get("platforms", ["linux"]):
            continue
        started = time.time()
        problem = run_row(row, table, app_path, manifest)
        rows.row(row["name"], [problem] if problem else [], after=f" ({time.time() - started:.1f} s)")
    rows.finish()


if __name__ == "__main__":
    main()
