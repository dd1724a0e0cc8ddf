#!/usr/bin/env python3
"""Cases of scripts/check_layers.py on small trees of its own."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers.py")

TABLE = """\
# Architecture

<!-- layers:begin -->
| layer | folders | what it holds |
|---|---|---|
| 1 | `os` | the base |
| 2 | `uilib`, `browser` | two peers |
| 3 | `config` | settings |
| 4 | `app` | the top |
<!-- layers:end -->
"""


class CheckLayersTest(unittest.TestCase):
    def tree(self, files, table=TABLE):
        root = tempfile.mkdtemp()
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", root]))
        os.makedirs(os.path.join(root, "docs"))
        if table is not None:
            with open(os.path.join(root, "docs", "ARCHITECTURE.md"), "w") as f:
                f.write(table)
        for folder in ("os", "uilib", "browser", "config", "app"):
            os.makedirs(os.path.join(root, "src", folder), exist_ok=True)
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(textwrap.dedent(text))
        return root

    def run_check(self, root, build=None):
        arguments = [sys.executable, SCRIPT] + (["--archives", build] if build else []) + [root]
        result = subprocess.run(arguments, capture_output=True, text=True)
        return result.returncode, result.stderr

    def build(self, root, libraries, objects=()):
        """Compiles each library's source into BUILD/src/<folder>/libtalvex_<folder>.a and
        each (path, source) of objects into BUILD/<path>; returns BUILD."""
        build = os.path.join(root, "build")
        compiler = os.environ.get("CXX") or shutil.which("c++") or shutil.which("g++")
        for folder, source in libraries.items():
            directory = os.path.join(build, "src", folder)
            os.makedirs(directory, exist_ok=True)
            self.compile(compiler, source, os.path.join(directory, folder + ".o"))
            subprocess.run(["ar", "rcs", os.path.join(directory, f"libtalvex_{folder}.a"),
                            os.path.join(directory, folder + ".o")], check=True)
        for path, source in objects:
            os.makedirs(os.path.dirname(os.path.join(build, path)), exist_ok=True)
            self.compile(compiler, source, os.path.join(build, path))
        return build

    @staticmethod
    def compile(compiler, source, output):
        with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as f:
            f.write(source)
        try:
            subprocess.run([compiler, "-c", f.name, "-o", output], check=True)
        finally:
            os.unlink(f.name)

    def test_includes(self):
        cases = [
            # (file, text, fails, what the message names)
            ("src/config/a.cpp", '#include "os/clock.h"\n#include "config/a.h"\n', False, None),
            ("src/app/a.cpp", '#include <config/a.h>\n#include "uilib/b.h"\n', False, None),
            ("src/config/a.cpp", '// one\n#include "app/main_wnd.h"\n',
             True, 'src/config/a.cpp:2: config (layer 3) includes "app/main_wnd.h" of app (layer 4)'),
            ("src/os/a.h", '  #  include <config/a.h>\n', True, "src/os/a.h:1: os (layer 1)"),
            ("src/uilib/a.h", '#include "browser/cef.h"\n',
             True, 'uilib (layer 2) includes "browser/cef.h" of browser (layer 2)'),
            ("src/os/a.cpp", '#include "vendor/x.h"\n#include <string>\n', False, None),
        ]
        for path, text, fails, message in cases:
            with self.subTest(path=path, text=text):
                code, errors = self.run_check(self.tree({path: text}))
                self.assertEqual(code, 1 if fails else 0, errors)
                if message:
                    self.assertIn(message, errors)

    def test_links(self):
        lists = {
            "src/os/CMakeLists.txt": "add_library(talvex_os a.cpp)\n",
            "src/uilib/CMakeLists.txt": "add_library(talvex_uilib a.cpp)\n",
            "src/browser/CMakeLists.txt": "add_library(talvex_browser a.cpp)\n",
            "src/app/CMakeLists.txt": "add_library(talvex_app a.cpp)\nadd_executable(talvex main.cpp)\n",
        }
        cases = [
            ("target_link_libraries(talvex_config PUBLIC talvex_os\n  PRIVATE OpenSSL::Crypto)\n", None),
            ("# target_link_libraries(talvex_config PUBLIC talvex_app)\nadd_library(talvex_config a.cpp)\n", None),
            ("add_library(talvex_config a.cpp)\ntarget_link_libraries(talvex_config\n  PUBLIC talvex_os\n"
             "  PRIVATE talvex_app)\n",
             "src/config/CMakeLists.txt:2: talvex_config of config (layer 3) links talvex_app of app (layer 4)"),
            ("target_link_libraries(talvex_config PUBLIC talvex)\n", "links talvex of app (layer 4)"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                files = dict(lists)
                files["src/config/CMakeLists.txt"] = text
                code, errors = self.run_check(self.tree(files))
                self.assertEqual(code, 1 if message else 0, errors)
                if message:
                    self.assertIn(message, errors)
        files = dict(lists)
        files["src/uilib/CMakeLists.txt"] = (
            "add_library(talvex_uilib a.cpp)\ntarget_link_libraries(talvex_uilib talvex_browser)\n")
        code, errors = self.run_check(self.tree(files))
        self.assertEqual(code, 1)
        self.assertIn("links talvex_browser of browser (layer 2)", errors)

    def test_the_folders_are_added_lowest_first(self):
        for order, fails in ((["os", "uilib", "browser", "config", "app"], False),
                             (["os", "browser", "uilib", "config", "app"], False),
                             (["os", "config", "uilib", "app"], True)):
            with self.subTest(order=order):
                text = "".join(f"add_subdirectory({folder})\n" for folder in order)
                code, errors = self.run_check(self.tree({"src/CMakeLists.txt": text}))
                self.assertEqual(code, 1 if fails else 0, errors)
                if fails:
                    self.assertIn("src/CMakeLists.txt:3: uilib (layer 2) is added after config (layer 3)", errors)

    def test_the_table_and_the_folders_must_agree(self):
        code, errors = self.run_check(self.tree({"src/chat/a.cpp": "\n"}))
        self.assertEqual(code, 1)
        self.assertIn("src/chat/: folder has no row in the layer table", errors)
        with_ui = TABLE.replace("| 4 | `app` | the top |", "| 4 | `app`, `ui` | x |")
        code, errors = self.run_check(self.tree({}, table=with_ui))
        self.assertEqual(code, 1)
        self.assertIn("names ui, which src/ does not hold", errors)
        code, errors = self.run_check(self.tree({}, table="# no table\n"))
        self.assertEqual(code, 2)
        self.assertIn("no layer table", errors)


    @unittest.skipUnless(shutil.which("c++") or shutil.which("g++"), "needs a C++ compiler")
    def test_built_libraries(self):
        root = self.tree({})
        config = "int ConfigValue() { return 4; }\n"
        cases = [
            # (libraries, objects, message or None)
            ({"config": config, "os": "int OsValue() { return 1; }\n"}, [], None),
            ({"config": "int OsValue();\nint ConfigValue() { return OsValue(); }\n",
              "os": "int OsValue() { return 1; }\n"}, [], None),
            ({"config": config, "os": "int ConfigValue();\nint OsValue() { return ConfigValue(); }\n"}, [],
             "libtalvex_os.a: os (layer 1) needs ConfigValue(), defined only by config (layer 3)"),
            ({"uilib": "int UilibValue() { return 2; }\n",
              "browser": "int UilibValue();\nint B() { return UilibValue(); }\n"}, [], "browser (layer 2) needs UilibValue(), defined only by uilib (layer 2)"),
            ({"config": config}, [("tests/config/double.o", "int ConfigValue() { return 5; }\n")],
             "tests/config/double.o: defines ConfigValue(), which the program's libraries define"),
            ({"config": config}, [("tests/config/own.o", "namespace { int Helper() { return 5; } }\n"
                                                         "int Use() { return Helper(); }\n")], None),
        ]
        for libraries, objects, message in cases:
            with self.subTest(libraries=sorted(libraries), objects=objects):
                shutil.rmtree(os.path.join(root, "build"), ignore_errors=True)
                code, errors = self.run_check(root, self.build(root, libraries, objects))
                self.assertEqual(code, 1 if message else 0, errors)
                if message:
                    self.assertIn(message, errors)


    @unittest.skipUnless(shutil.which("c++") or shutil.which("g++"), "needs a C++ compiler")
    def test_objects_outside_the_compilation_database_are_left_over(self):
        root = self.tree({})
        double = "int ConfigValue() { return 5; }\n"
        build = self.build(root, {"config": "int ConfigValue() { return 4; }\n"},
                           [("tests/config/current.o", double), ("tests/config/stale.o", double)])
        with open(os.path.join(build, "compile_commands.json"), "w") as f:
            json.dump([{"directory": build, "file": "current.cpp", "output": "tests/config/current.o",
                        "arguments": ["c++", "-c", "current.cpp", "-o", "tests/config/current.o"]}], f)
        code, errors = self.run_check(root, build)
        self.assertEqual(code, 1, errors)
        self.assertIn("tests/config/current.o: defines ConfigValue()", errors)
        self.assertNotIn("stale.o", errors)


if __name__ == "__main__":
    unittest.main()
