#!/usr/bin/env python3
"""Fails when a folder includes a header of a folder that comes later in the layer order.

The libraries stack as platform <- animation <- engine <- gldevice <- scenes <- bundle
<- player: each may include headers of its own folder and of those before it. The plug-in modules
(wzr and modules/*) see only the SDK (animation) and platform; modules/* may also share
each other's helpers. The toolbox, the fuzz targets, the benchmarks, the tests and the
content programs may include anything.

  scripts/check-includes.py [SOURCE_ROOT]

Prints one line per include that breaks the order and exits 1 if there is one.
"""

import os
import re
import sys

LAYERS = ["platform", "animation", "engine", "gldevice", "scenes", "bundle", "player"]
MODULE_ALLOWED = {"platform", "animation"}
UNCHECKED = {"tools", "fuzz", "bench", "tests", "content"}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def folder_of(path):
    """The folder a path below the source root belongs to, for the order above."""
    parts = path.split("/")
    if parts[0] == "modules" and len(parts) > 2:
        return "modules/" + parts[1]
    return parts[0]


def allowed(includer, included):
    if includer == included:
        return True
    if includer in LAYERS:
        return included in LAYERS and LAYERS.index(included) <= LAYERS.index(includer)
    if includer == "wzr":
        return included in MODULE_ALLOWED
    if includer.startswith("modules/"):
        return included in MODULE_ALLOWED or included.startswith("modules/")
    return True


def violations(root):
    found = []
    checked = LAYERS + ["wzr", "modules"]
    for top in checked:
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for filename in sorted(filenames):
                if not filename.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, filename)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                includer = folder_of(rel)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = match.group(1)
                        # A name found beside the including file is its own folder's.
                        if "/" not in target or not os.path.exists(os.path.join(root, target)):
                            continue
                        included = folder_of(target)
                        if not allowed(includer, included):
                            found.append(f"{rel}:{number}: {includer} includes {target}, "
                                         f"a header of {included}, which comes after it")
    return found


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = violations(os.path.abspath(root))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) break the layer order "
              "(platform, animation, engine, gldevice, scenes, player; "
              "wzr and modules/* use platform and animation only)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
