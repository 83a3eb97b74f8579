"""The window scenarios' backend on Linux: the built program started directly in the throw-away
home, its accessible tree read through AT-SPI, keys typed through XTest (xdotool), the clipboard
read with xclip; a stand-in Excel (a script) that the freedesktop backend finds by its desktop
entry, and a stand-in file manager (xdg-open) that records what it is asked to show."""

import os
import signal
import subprocess

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from accessible import WAIT, Failure, Node  # noqa: E402


def pressing(node):
    def press():
        try:
            node.do_action(0)
        except GLib.GError as gone:
            raise Failure(f"the {node.get_role_name()} could not be pressed: {gone.message}")
    return press


def snapshot(node):
    states = node.get_state_set()
    children = []
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            children.append(snapshot(child))
    return Node(node.get_role_name(), node.get_name(),
                enabled=states.contains(Atspi.StateType.ENABLED),
                showing=states.contains(Atspi.StateType.SHOWING),
                focused=states.contains(Atspi.StateType.FOCUSED), children=children,
                press=pressing(node) if node.get_n_actions() else None)


class Backend:
    platform = "linux"

    def prepare(self, scene):
        scene.record = scene.path("excel-started")
        scene.standin = scene.path("bin", "excel-standin.sh")
        scene.asked = scene.path("shown-in-file-manager")
        os.makedirs(scene.path("bin"))
        os.makedirs(scene.path("no-system-entries"))
        with open(scene.standin, "w", encoding="utf-8") as file:
            # Stays an "sh script" process, as the backend recognises a script's program.
            file.write(f'echo started >> "{scene.record}"\nsleep 600\n')
        with open(scene.path("bin", "xdg-open"), "w", encoding="utf-8") as file:
            file.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{scene.asked}"\n')
        os.chmod(scene.path("bin", "xdg-open"), 0o755)
        if scene.row["excel"] != "none":
            entries = scene.path(".local", "share", "applications")
            os.makedirs(entries)
            with open(os.path.join(entries, "com.microsoft.Excel.desktop"), "w",
                      encoding="utf-8") as file:
                file.write("[Desktop Entry]\nType=Application\nName=Excel (stand-in)\n"
                           f"Exec=sh {scene.standin}\n")
        if scene.row["excel"] == "running":
            subprocess.Popen(["sh", scene.standin], start_new_session=True,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            scene.wait_for(lambda: os.path.exists(scene.record), "the running stand-in Excel")
            os.unlink(scene.record)

    def start(self, scene):
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("XDG_", "QT_"))}
        env.update({"HOME": scene.home, "XDG_DATA_DIRS": scene.path("no-system-entries"),
                    "XDG_RUNTIME_DIR": scene.path("runtime"),
                    "PATH": scene.path("bin") + ":" + env.get("PATH", "/usr/bin:/bin"),
                    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_QPA_PLATFORM": "xcb"})
        os.makedirs(scene.path("runtime"), mode=0o700)
        with open(scene.output, "wb") as output:
            scene.process = subprocess.Popen([scene.app_path], env=env, stdout=output,
                                             stderr=subprocess.STDOUT, start_new_session=True)

    def tree(self, scene):
        try:
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is not None and app.get_process_id() == scene.process.pid \
                        and app.get_child_count() > 0:
                    return snapshot(app)
        except GLib.GError as changed:  # an element gone while it was read: read it again
            raise Failure(f"the tree changed while it was read: {changed.message}")
        raise Failure("the app shows no accessible window")

    def running(self, scene):
        process = getattr(scene, "process", None)
        if process is None:
            return False, None
        return process.poll() is None, process.returncode

    def keys(self, scene, chord):
        # The keys a user types go to the window that has the keyboard. No window manager runs
        # here to give it the focus on a click, so the driver gives it, then types (XTest).
        windows = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                                  str(scene.process.pid)], capture_output=True, text=True,
                                 timeout=WAIT).stdout.split()
        if not windows:
            raise Failure("the app has no visible window to type into")
        subprocess.run(["xdotool", "windowfocus", "--sync", windows[0], "key", chord],
                       check=True, timeout=WAIT)

    def clipboard(self, scene):
        return subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                              text=True, timeout=WAIT).stdout

    def shown_in_file_manager(self, scene):
        if not os.path.exists(scene.asked):
            return []
        with open(scene.asked, encoding="utf-8") as file:
            return file.read().split()

    def log_file(self, home):
        return os.path.join(home, ".local", "state", "brimo-excel-installer", "installer.log")

    def excel_started(self, scene):
        return os.path.exists(scene.record)

    def stop(self, scene):
        process = getattr(scene, "process", None)
        if process and process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        # Each stand-in Excel leads a session of its own (a detached start), its sleep with it.
        standin = getattr(scene, "standin", None)
        for pid in os.listdir("/proc") if standin else []:
            if pid.isdigit():
                try:
                    with open(f"/proc/{pid}/cmdline", "rb") as file:
                        if standin.encode() in file.read():
                            os.killpg(os.getpgid(int(pid)), signal.SIGKILL)
                except OSError:
                    pass

    def picture(self, scene, number):
        pass

    def screen_picture(self, path):
        """The virtual screen, cut to what is drawn: no window manager places the windows."""
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run(["import", "-window", "root", path], check=True, timeout=WAIT)
        subprocess.run(["convert", path, "-trim", "+repage", path], check=True, timeout=WAIT)

    def after_failure(self, scene):
        return ""

    def summary(self, line):
        pass
