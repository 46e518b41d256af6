#!/usr/bin/env python3
"""Cases for scripts/check-includes.py: small trees, each with one include, and whether
the check lets it through.

  check_includes_test.py PATH_TO_CHECK_INCLUDES
"""

import contextlib
import runpy
import types
import io
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = None
checker = None

# (file that includes, what it includes, whether the order allows it)
CASES = [
    ("animation/keys/key.h", "platform/mapped_file.h", True),
    ("engine/document/document.cpp", "animation/chunk/chunk.h", True),
    ("player/main.cpp", "scenes/scene_effect.h", True),
    ("gldevice/device.cpp", "engine/registry/class_registry.h", True),
    ("engine/document/document.cpp", "engine/chunk/chunk_loader.h", True),
    ("platform/mapped_file.cpp", "animation/chunk/chunk.h", False),
    ("animation/keys/key.h", "engine/chunk/chunk_loader.h", False),
    ("engine/document/document.cpp", "gldevice/opengl_device.h", False),
    ("scenes/scene_effect.cpp", "player/player.h", False),
    ("player/main.cpp", "wzr/wzr_module.h", False),
    ("wzr/scene_file.cpp", "animation/chunk/chunk.h", True),
    ("wzr/scene_file.cpp", "platform/file_bytes.h", True),
    ("wzr/scene_file.cpp", "engine/chunk/chunk_loader.h", False),
    ("wzr/effect/draw.cpp", "gldevice/opengl_device.h", False),
    ("modules/png2/png_importer.cpp", "modules/image_common/image_record.h", True),
    ("modules/png2/png_importer.cpp", "animation/files/importable.h", True),
    ("modules/png2/png_importer.cpp", "engine/document/document.h", False),
    ("modules/fmod/sound.cpp", "scenes/scene_effect.h", False),
    ("tools/korv/view.cpp", "player/player.h", True),
    ("tests/engine/chunk_test.cpp", "gldevice/opengl_device.h", True),
]


class ResultS:
    def __init__(self, returncode, stdout, stderr):
        self.returncode, self.stdout, self.stderr = returncode, stdout, stderr


def run_checker(root):
    """The check's main, in this process: one Python start for the whole table."""
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        code = checker.main(["check-includes.py", root])
    return ResultS(code, out.getvalue(), err.getvalue())


def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


class CheckIncludesTest(unittest.TestCase):
    def test_each_include_against_the_order(self):
        for includer, included, ok in CASES:
            with self.subTest(includer=includer, included=included):
                with tempfile.TemporaryDirectory() as root:
                    write(root, included, "#pragma once\n")
                    write(root, includer, f'// a file\n#include <vector>\n#include "{included}"\n')
                    result = run_checker(root)
                    self.assertEqual(result.returncode, 0 if ok else 1, result.stdout + result.stderr)
                    if not ok:
                        self.assertIn(f"{includer}:3: ", result.stdout)
                        self.assertIn(included, result.stdout)

    def test_a_header_beside_the_includer_is_its_own(self):
        # "scene.h" names no folder: it is found beside the file, not below the root,
        # even when the root has a folder of that name further up the order.
        with tempfile.TemporaryDirectory() as root:
            write(root, "engine/document/scene.h", "#pragma once\n")
            write(root, "player/scene.h", "#pragma once\n")
            write(root, "engine/document/scene.cpp", '#include "scene.h"\n')
            self.assertEqual(run_checker(root).returncode, 0)

    def test_the_script_exits_with_the_result(self):
        with tempfile.TemporaryDirectory() as root:
            write(root, "player/player.h", "#pragma once\n")
            write(root, "scenes/a.cpp", '#include "player/player.h"\n')
            bad = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
            self.assertEqual(bad.returncode, 1)
            self.assertIn("break the layer order", bad.stderr)
            os.remove(os.path.join(root, "scenes/a.cpp"))
            good = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
            self.assertEqual((good.returncode, good.stdout), (0, ""))

    def test_every_break_is_listed(self):
        # Listed in the order of the layers, then of the files and lines.
        with tempfile.TemporaryDirectory() as root:
            write(root, "player/player.h", "#pragma once\n")
            write(root, "gldevice/opengl_device.h", "#pragma once\n")
            write(root, "engine/a.cpp", '#include "player/player.h"\n#include "gldevice/opengl_device.h"\n')
            write(root, "platform/b.cpp", '  #  include "player/player.h"\n')
            result = run_checker(root)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stdout.splitlines(), [
                "platform/b.cpp:1: platform includes player/player.h, a header of player, which comes after it",
                "engine/a.cpp:1: engine includes player/player.h, a header of player, which comes after it",
                "engine/a.cpp:2: engine includes gldevice/opengl_device.h, a header of gldevice, which comes after it",
            ])


if __name__ == "__main__":
    CHECKER = sys.argv.pop(1)
    # Run as a library: its main() is called by the tests, not on loading.
    checker = types.SimpleNamespace(**runpy.run_path(CHECKER, run_name="check_includes"))
    unittest.main()
