"""The window scenarios' backend on a Mac: the bundle started through LaunchServices (open), as
Finder starts it, with the throw-away home as its HOME; its accessible tree read and its buttons
pressed through the macOS accessibility API by a small helper (ax-helper.swift, compiled by
run-macos.sh; AX_HELPER); a stand-in Excel, a bundle with Excel's identifier around a small
program that notes it was started (EXCEL_STANDIN), registered with LaunchServices for the row
and unregistered after; a picture of the screen at each row's end (SCENARIO_PICTURES) and a line
a row in the job's summary."""

import json
import os
import plistlib
import shutil
import signal
import subprocess
import time

from accessible import WAIT, Failure, Node

LSREGISTER = ("/System/Library/Frameworks/CoreServices.framework/Frameworks/"
              "LaunchServices.framework/Support/lsregister")
EXCEL_ID = "com.microsoft.Excel"

# AX roles as the driver names them.
ROLES = {"AXButton": "push button", "AXStaticText": "label", "AXMenuBar": "menu bar",
         "AXApplication": "application", "AXSheet": "alert"}
# The buttons of a window's own frame (AppKit's close, minimise and zoom or full-screen
# buttons): no title of their own, and no part of what the app shows.
FRAME_BUTTONS = ("AXCloseButton", "AXMinimizeButton", "AXZoomButton", "AXFullScreenButton")


def tool(command, what, timeout=60):
    """Runs one of the Mac's tools; its failure, time-out or absence is the row's failure, in
    its own words."""
    try:
        result = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"{what}: {command[0]} gave no answer within {timeout} s")
    except OSError as error:
        raise Failure(f"{what}: {command[0]} could not run: {error}")
    if result.returncode != 0:
        said = (result.stderr or result.stdout).strip()
        raise Failure(f"{what}: {os.path.basename(command[0])} ended with {result.returncode}"
                      + (f": {said}" if said else ""))
    return result


def helper(*arguments):
    try:
        return tool([os.environ["AX_HELPER"], *arguments], f"ax-helper {arguments[0]}",
                    WAIT).stdout
    except Failure as failure:
        if "ended with 3" in str(failure):
            raise Failure("this process may not use the accessibility API: " + str(failure))
        raise


def kind_of(element):
    role, subrole = element.get("AXRole", ""), element.get("AXSubrole", "")
    if role == "AXButton" and subrole in FRAME_BUTTONS:
        return "frame button"
    if role == "AXWindow":
        # An alert: modal, or a dialog, and never the main window. AppKit's subrole for an
        # NSAlert's window may be AXDialog or another; AXModal is the sturdier sign.
        dialog = element.get("AXModal") or subrole in ("AXDialog", "AXSystemDialog")
        return "alert" if dialog and not element.get("AXMain") else "window"
    return ROLES.get(role) or "/".join(filter(None, (role, subrole)))


def node(element, pid, path):
    """The driver's node for an element as ax-helper describes it; `path`, the child indexes
    that lead to it, with its role and title, is how a press finds it again."""
    role = element.get("AXRole", "")
    # A text's words are its value; a control's, its title; else what it describes itself as.
    name = (element.get("AXValue") if role == "AXStaticText" else None) or \
        element.get("AXTitle") or element.get("AXDescription") or ""
    children = [node(child, pid, path + [index])
                for index, child in enumerate(element.get("children", []))]
    where = ".".join(map(str, path))
    press = (lambda: helper("press", str(pid), where, role, element.get("AXTitle", ""))) \
        if role == "AXButton" else None
    return Node(kind_of(element), name, enabled=element.get("AXEnabled", True),
                showing=not element.get("AXHidden", False),
                focused=element.get("AXFocused", False), children=children, press=press)


class Backend:
    platform = "mac"

    def __init__(self):
        self.pictures = os.environ.get("SCENARIO_PICTURES", "")
        self.summary_file = os.environ.get("GITHUB_STEP_SUMMARY", "")
        self.lsregister = os.environ.get("LSREGISTER", LSREGISTER)
        # The identifier the app was built to look for: Excel's, or a made-up one on a Mac
        # where the real Excel is installed (run-macos.sh --standin-id).
        self.excel_id = os.environ.get("EXCEL_BUNDLE_ID", EXCEL_ID)
        if self.summary_file:
            self.summary("| | Window scenarios on macOS | |\n|---|---|---|")

    def prepare(self, scene):
        applications = scene.path("Applications")
        os.makedirs(applications)
        scene.excel = os.path.join(applications, "Microsoft Excel.app")
        scene.record = os.path.join(applications, "excel-started")
        scene.pid = None
        found = self.located()
        if found and not found.startswith(scene.home + "/"):
            raise Failure(f"an Excel is installed here ({found}), where the rows want only the "
                          "stand-in: run-macos.sh --standin-id builds the app to look for "
                          "another identifier")
        if scene.row["excel"] == "none":
            return
        program = os.path.join(scene.excel, "Contents", "MacOS", "Microsoft Excel")
        os.makedirs(os.path.dirname(program))
        shutil.copy(os.environ["EXCEL_STANDIN"], program)
        os.chmod(program, 0o755)
        with open(os.path.join(scene.excel, "Contents", "Info.plist"), "wb") as file:
            plistlib.dump({"CFBundleIdentifier": self.excel_id, "CFBundleName": "Microsoft Excel",
                           "CFBundleExecutable": "Microsoft Excel", "CFBundlePackageType": "APPL",
                           "CFBundleShortVersionString": "16.99", "LSUIElement": True}, file)
        tool([self.lsregister, "-f", scene.excel], "registering the stand-in Excel")
        self.until_located(scene, scene.excel)
        if scene.row["excel"] == "running":
            tool(["open", "-n", "-g", scene.excel], "starting the stand-in Excel")
            scene.wait_for(lambda: os.path.exists(scene.record), "the running stand-in Excel")
            os.unlink(scene.record)

    def located(self):
        try:
            return helper("locate", self.excel_id).strip()
        except Failure:
            return ""

    def until_located(self, scene, wanted):
        """Waits until LaunchServices names `wanted` (None: nothing of the home's) for Excel's
        identifier: a registration takes a moment to be seen."""
        def seen():
            found = self.located()
            mine = found if found.startswith(scene.home + "/") else None
            return (mine == wanted, found)
        deadline = time.time() + WAIT
        while True:
            matches, found = seen()
            if matches:
                return
            if time.time() >= deadline:
                raise Failure(f"LaunchServices names {found or 'nothing'} for {self.excel_id}, "
                              f"not {wanted or 'nothing of the row'}, {WAIT} s after lsregister")
            time.sleep(0.2)

    def start(self, scene):
        app = os.path.realpath(scene.app_path)
        if helper("running-at", app).split():
            raise Failure(f"{app} runs already")
        # open writes the program's output into files it does not create.
        for output in (scene.output, scene.path("app-errors.txt")):
            open(output, "ab").close()
        tool(["open", "-n", "-F", "--env", f"HOME={scene.home}", "--stdout", scene.output,
              "--stderr", scene.path("app-errors.txt"), app], "opening the app")
        deadline = time.time() + 30
        while not scene.pid and time.time() < deadline:
            pids = helper("running-at", app).split()
            scene.pid = int(pids[0]) if pids else None
            time.sleep(0.2)
        if not scene.pid:
            raise Failure("no process started: a system dialog may hold it (see the picture)")

    def tree(self, scene):
        if not scene.pid:
            raise Failure("the app has not started")
        return node(json.loads(helper("tree", str(scene.pid))), scene.pid, [])

    def running(self, scene):
        return bool(getattr(scene, "pid", None)) and self.alive(scene.pid), None

    @staticmethod
    def alive(pid):
        try:
            os.kill(pid, 0)
            return True
        except OSError:
            return False

    def keys(self, scene, *_):
        raise Failure("keys, the clipboard and the file manager are driven in the Linux rows "
                      "only")

    clipboard = shown_in_file_manager = keys

    def log_file(self, home):
        return os.path.join(home, "Library", "Logs", "Бримо AI", "installer.log")

    def excel_started(self, scene):
        return os.path.exists(scene.record)

    def stop(self, scene):
        pids = [pid for pid in [getattr(scene, "pid", None)] + self.standins(scene) if pid]
        # Asked to quit first, as a user's Mac ends an app; killed if it does not.
        for sent in (signal.SIGTERM, signal.SIGKILL):
            for pid in pids:
                try:
                    os.kill(pid, sent)
                except OSError:
                    pass
            deadline = time.time() + 3
            while time.time() < deadline and any(self.alive(pid) for pid in pids):
                time.sleep(0.1)
        excel = getattr(scene, "excel", "")
        if os.path.isdir(excel):
            tool([self.lsregister, "-u", excel], "unregistering the stand-in Excel")
            self.until_located(scene, None)

    def standins(self, scene):
        excel = getattr(scene, "excel", "")
        try:
            return [int(pid) for pid in helper("running-at", excel).split()] if excel else []
        except Failure:
            return []

    def picture(self, scene, number):
        if self.pictures:
            os.makedirs(self.pictures, exist_ok=True)
            try:
                tool(["screencapture", "-x",
                      os.path.join(self.pictures, f"scenario-{number:02d}.png")], "a picture")
            except Failure as failure:
                print(f"::warning::{failure}", flush=True)

    def after_failure(self, scene):
        errors = scene.path("app-errors.txt")
        said = open(errors, encoding="utf-8", errors="replace").read() \
            if os.path.exists(errors) else ""
        return (said + "\n  a system dialog (access to another app's data, a first-open confirmation) "
                "may stand in the way: see the picture" + (f" in {self.pictures}"
                                                           if self.pictures else ""))

    def summary(self, line):
        if self.summary_file:
            with open(self.summary_file, "a", encoding="utf-8") as file:
                file.write(line + "\n")
