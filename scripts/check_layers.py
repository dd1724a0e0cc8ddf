#!/usr/bin/env python3
"""Fails when a file under src/ includes, or a CMake target there links,
anything of a higher layer or of a peer on its own layer.

The layer order is the table between the layers markers of
docs/ARCHITECTURE.md: one row per layer, its number first, then its folders
in backticks.

    python3 scripts/check_layers.py [--archives BUILD_DIR] [repository root]

With --archives it also reads the built libraries (libtalvex_<folder>.a
under BUILD_DIR/src) and fails when one needs a symbol that only a library of
a higher layer or a peer defines: a call that no include shows, such as a
member declared low and defined high. It also fails when an object of the
tests, the benchmarks or the run tool defines a symbol a library defines:
a test double must come in through a slot, never by replacing code at link
time.
"""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

BEGIN = "<!-- layers:begin -->"
END = "<!-- layers:end -->"
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([A-Za-z0-9_]+)/')
TARGET_DEFINITION = re.compile(r"\badd_(?:library|executable)\s*\(\s*([A-Za-z0-9_]+)")
LINK_COMMAND = re.compile(r"\btarget_link_libraries\s*\(")
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES"}


class LayerError(Exception):
    pass


def read_layers(architecture_path):
    """Returns {folder: layer number} from the table of the document."""
    try:
        with open(architecture_path, encoding="utf-8") as f:
            text = f.read()
    except OSError as error:
        raise LayerError(f"{architecture_path}: cannot read the layer table: {error}")
    if BEGIN not in text or END not in text:
        raise LayerError(f"{architecture_path}: no layer table between {BEGIN} and {END}")
    table = text.split(BEGIN, 1)[1].split(END, 1)[0]
    layers = {}
    for line in table.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) < 2 or not cells[0].isdigit():
            continue  # the header and its rule
        for folder in re.findall(r"`([A-Za-z0-9_]+)/?`", cells[1]):
            if folder in layers:
                raise LayerError(f"{architecture_path}: folder {folder} stands on two layers")
            layers[folder] = int(cells[0])
    if not layers:
        raise LayerError(f"{architecture_path}: the layer table has no rows")
    return layers


def describe(folder, layers):
    return f"{folder} (layer {layers[folder]})"


def allowed(own, other, layers):
    return other == own or layers[other] < layers[own]


def strip_cmake_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def command_arguments(text, start):
    """The text inside the parentheses opened just before start."""
    depth = 1
    i = start
    while i < len(text) and depth:
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
        i += 1
    return text[start:i - 1]


def check(root):
    """Returns the list of violations, one message each."""
    src = os.path.join(root, "src")
    layers = read_layers(os.path.join(root, "docs", "ARCHITECTURE.md"))
    problems = []

    folders = sorted(name for name in os.listdir(src) if os.path.isdir(os.path.join(src, name)))
    for folder in folders:
        if folder not in layers:
            problems.append(f"src/{folder}/: folder has no row in the layer table of docs/ARCHITECTURE.md")
    for folder in sorted(layers):
        if folder not in folders:
            problems.append(f"docs/ARCHITECTURE.md: the layer table names {folder}, which src/ does not hold")

    # src/CMakeLists.txt adds the folders lowest first.
    top = os.path.join(src, "CMakeLists.txt")
    if os.path.exists(top):
        with open(top, encoding="utf-8") as f:
            text = strip_cmake_comments(f.read())
        previous = None
        for match in re.finditer(r"\badd_subdirectory\s*\(\s*([A-Za-z0-9_]+)", text):
            folder = match.group(1)
            if folder not in layers:
                continue
            if previous is not None and layers[folder] < layers[previous]:
                number = text.count("\n", 0, match.start()) + 1
                problems.append(f"src/CMakeLists.txt:{number}: {describe(folder, layers)} is added after "
                                f"{describe(previous, layers)}; add the folders lowest first")
            previous = folder

    # Includes.
    for folder in folders:
        if folder not in layers:
            continue
        for directory, _, files in os.walk(os.path.join(src, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".hpp", ".cpp", ".cc", ".c", ".inc", ".in")):
                    continue
                path = os.path.join(directory, name)
                shown = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match or match.group(1) not in layers:
                            continue
                        other = match.group(1)
                        if not allowed(folder, other, layers):
                            problems.append(
                                f"{shown}:{number}: {describe(folder, layers)} includes "
                                f"{line.strip()[len('#include'):].strip()} of {describe(other, layers)}")

    # CMake targets: which folder defines each, then what each links.
    target_folder = {}
    lists = []
    for folder in folders:
        for directory, _, files in os.walk(os.path.join(src, folder)):
            if "CMakeLists.txt" in files:
                path = os.path.join(directory, "CMakeLists.txt")
                with open(path, encoding="utf-8") as f:
                    text = strip_cmake_comments(f.read())
                lists.append((folder, path, text))
                for match in TARGET_DEFINITION.finditer(text):
                    target_folder[match.group(1)] = folder
    for folder, path, text in lists:
        if folder not in layers:
            continue
        shown = os.path.relpath(path, root)
        for match in LINK_COMMAND.finditer(text):
            arguments = command_arguments(text, match.end())
            words = re.findall(r"[A-Za-z0-9_:$<>{}.-]+", arguments)
            if not words:
                continue
            target, linked = words[0], [w for w in words[1:] if w not in KEYWORDS]
            number = text.count("\n", 0, match.start()) + 1
            for library in linked:
                other = target_folder.get(library)
                if other is None or other not in layers:
                    continue  # a system or third-party library
                if not allowed(folder, other, layers):
                    problems.append(
                        f"{shown}:{number}: {target} of {describe(folder, layers)} links "
                        f"{library} of {describe(other, layers)}")
    return problems


def archive_symbols(path):
    """(strong definitions, undefined references) of one static library, mangled."""
    output = subprocess.run(["nm", "--format=posix", path], capture_output=True, text=True, check=True).stdout
    defined, undefined = set(), set()
    for line in output.splitlines():
        fields = line.split()
        if len(fields) < 2 or line.endswith(":"):
            continue  # a member's heading
        name, kind = fields[0], fields[1]
        if kind in "TDBRG":
            defined.add(name)
        elif kind == "U":
            undefined.add(name)
    return defined, undefined


def demangle(names):
    if not shutil.which("c++filt"):
        return names
    result = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True)
    lines = result.stdout.splitlines()
    return lines if len(lines) == len(names) else names


def current_objects(build):
    """The object files the build's present targets compile, or None when the
    build has no compilation database (then every object counts)."""
    database = os.path.join(build, "compile_commands.json")
    try:
        with open(database, encoding="utf-8") as stream:
            entries = json.load(stream)
    except (OSError, ValueError):
        return None
    objects = set()
    for entry in entries:
        arguments = entry.get("arguments") or shlex.split(entry.get("command", ""))
        output = entry.get("output")
        if output is None and "-o" in arguments:
            output = arguments[arguments.index("-o") + 1]
        if output:
            objects.add(os.path.realpath(os.path.join(entry.get("directory", build), output)))
    return objects


def check_archives(root, build):
    layers = read_layers(os.path.join(root, "docs", "ARCHITECTURE.md"))
    archives = {}
    for directory, _, files in os.walk(os.path.join(build, "src")):
        for name in files:
            match = re.fullmatch(r"libtalvex_([A-Za-z0-9_]+)\.a", name)
            if match and match.group(1) in layers:
                archives[match.group(1)] = os.path.join(directory, name)
    if not archives:
        raise LayerError(f"{build}: no libtalvex_<folder>.a under src/ (build first)")
    symbols = {folder: archive_symbols(path) for folder, path in archives.items()}
    definers = {}
    for folder, (defined, _) in symbols.items():
        for name in defined:
            definers.setdefault(name, set()).add(folder)
    problems = []
    for folder in sorted(symbols, key=lambda f: (layers[f], f)):
        defined, undefined = symbols[folder]
        upward = []
        for name in sorted(undefined - defined):
            owners = definers.get(name)
            if not owners or any(allowed(folder, owner, layers) for owner in owners):
                continue  # a system library's, or one this library may link
            upward.append((name, sorted(owners)))
        for (name, owners), shown in zip(upward, demangle([name for name, _ in upward])):
            problems.append(f"libtalvex_{folder}.a: {describe(folder, layers)} needs {shown}, defined only by "
                            + ", ".join(describe(owner, layers) for owner in owners))
    # Link-time doubles: an object outside the libraries defining what they define.
    current = current_objects(build)
    for top in ("tests", "bench", os.path.join("tools", "simulated_mouse")):
        for directory, _, files in os.walk(os.path.join(build, top)):
            for name in sorted(files):
                if not name.endswith(".o"):
                    continue
                path = os.path.join(directory, name)
                if current is not None and os.path.realpath(path) not in current:
                    continue  # left over from a target an earlier build had
                defined, _ = archive_symbols(path)
                replaced = sorted(symbol for symbol in defined if symbol in definers)
                for shown in demangle(replaced):
                    problems.append(f"{os.path.relpath(path, build)}: defines {shown}, which the program's "
                                    "libraries define (install a twin through its slot instead)")
    return problems


def main(argv):
    args = argv[1:]
    build = None
    if args[:1] == ["--archives"]:
        if len(args) < 2:
            print("check_layers: --archives needs the build folder", file=sys.stderr)
            return 2
        build, args = args[1], args[2:]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    root = os.path.abspath(root)
    try:
        problems = check(root)
        if build is not None:
            problems += check_archives(root, os.path.abspath(build))
    except LayerError as error:
        print(f"check_layers: {error}", file=sys.stderr)
        return 2
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"check_layers: {len(problems)} problems against the layer order of docs/ARCHITECTURE.md",
              file=sys.stderr)
        return 1
    what = "include, link and library symbol" if build is not None else "include and link"
    print(f"check_layers: every {what} of src/ follows the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
