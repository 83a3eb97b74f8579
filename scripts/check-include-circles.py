#!/usr/bin/env python3
"""Shows that no folder of src/ includes, through any chain of quoted includes, a folder that
includes it back, and that no file does either: the layers stand on each other in one direction.
Prints each folder with the folders it includes; exits 1 naming a circle if there is one.

Usage: scripts/check-include-circles.py [SRC_DIR]
"""

import os
import re
import sys

source_root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                              os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                           "src"))
QUOTED_INCLUDE = re.compile(r'^\s*#\s*(?:include|import)\s*"([^"]+)"', re.MULTILINE)


def sources():
    for folder, subfolders, files in os.walk(source_root):
        subfolders.sort()
        for name in sorted(files):
            if name.endswith((".h", ".cpp", ".mm", ".h.in")):
                yield os.path.relpath(os.path.join(folder, name), source_root)


def includes(path):
    """The project's files `path` includes: named from src/ or from its own folder."""
    with open(os.path.join(source_root, path), encoding="utf-8") as file:
        text = file.read()
    for name in QUOTED_INCLUDE.findall(text):
        for candidate in (name, os.path.join(os.path.dirname(path), name)):
            candidate = os.path.normpath(candidate)
            if os.path.isfile(os.path.join(source_root, candidate)):
                yield candidate
                break
            if os.path.isfile(os.path.join(source_root, candidate + ".in")):
                yield candidate + ".in"  # generated from a template beside it
                break


def circle(graph):
    """A circle in `graph` (node -> set of nodes) as a list of nodes, or None."""
    state = {}  # 1: on the path being walked, 2: done

    def walk(node, path):
        state[node] = 1
        path.append(node)
        for after in sorted(graph.get(node, ())):
            if state.get(after) == 1:
                return path[path.index(after):] + [after]
            if after not in state:
                found = walk(after, path)
                if found:
                    return found
        path.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = walk(node, [])
            if found:
                return found
    return None


def main():
    files = {path: set(includes(path)) for path in sources()}
    folders = {}
    for path, included in files.items():
        folder = os.path.dirname(path)
        folders.setdefault(folder, set())
        folders[folder].update(os.path.dirname(name) for name in included
                               if os.path.dirname(name) != folder)
    for folder in sorted(folders):
        print(f"{folder}/ -> {', '.join(f'{name}/' for name in sorted(folders[folder])) or '-'}")
    failed = False
    for kind, graph in (("folders", folders), ("files", files)):
        found = circle(graph)
        if found:
            print(f"FAIL: {kind} include each other: {' -> '.join(found)}")
            failed = True
    if not failed:
        print(f"No circle: {len(folders)} folders, {len(files)} files")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
