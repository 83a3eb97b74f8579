#!/usr/bin/env python3
"""The include-circle check (scripts/check-include-circles.py) on tiny trees of its own: a tree
whose folders and files include each other one way passes; a circle of folders, or of files in
one folder, fails and is named."""

import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "support"))
from rows import Rows  # noqa: E402
script = os.path.join(here, "..", "..", "scripts", "check-include-circles.py")

# name, the tree (path: text), whether it must pass, and lines it must print.
CASES = [
    ("one way, three floors: passes",
     {"ui/View.cpp": '#include "ui/View.h"\n#include "model/Model.h"\n',
      "ui/View.h": '#include "model/Model.h"\n',
      "model/Model.h": '#include "platform/Files.h"\n#include <vector>\n',
      "platform/Files.h": ""},
     True, ["model/ -> platform/", "platform/ -> -", "ui/ -> model/",
            "No circle: 3 folders, 4 files"]),
    ("two folders that include each other, through different files",
     {"engine/Engine.h": '#include "platform/Files.h"\n',
      "platform/Files.h": "",
      "platform/Log.cpp": '#include "engine/Engine.h"\n'},
     False, ["FAIL: folders include each other: engine -> platform -> engine"]),
    ("two files of one folder that include each other, one by its own folder's name",
     {"ui/Style.h": '#include "Theme.h"\n', "ui/Theme.h": '#import "ui/Style.h"\n'},
     False, ["FAIL: files include each other: ui/Style.h -> ui/Theme.h -> ui/Style.h"]),
]

rows = Rows()
for name, tree, succeeds, lines in CASES:
    root = tempfile.mkdtemp()
    try:
        for path, text in tree.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as file:
                file.write(text)
        result = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
    finally:
        shutil.rmtree(root)
    printed = result.stdout.splitlines()
    problems = [] if (result.returncode == 0) == succeeds else [f"exit {result.returncode}"]
    problems += [f"no line: {line}" for line in lines if line not in printed]
    rows.row(name, problems, result.stdout + result.stderr)
rows.finish()
