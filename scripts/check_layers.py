#!/usr/bin/env python3
"""Fails when a file under src/ includes, or a CMake target there links,
anything of a higher layer or of a peer on its own layer.

The layer order is the table between the layers markers of
docs/ARCHITECTURE.md: one row per layer, its number first, then its folders
in backticks.

    python3 scripts/check_layers.py [repository root]
"""
import os
import re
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
    """The text inside the parentheses opened just before start, and the line it ends on."""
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


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    root = os.path.abspath(root)
    try:
        problems = check(root)
    except LayerError as error:
        print(f"check_layers: {error}", file=sys.stderr)
        return 2
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"check_layers: {len(problems)} dependencies break the layer order of docs/ARCHITECTURE.md",
              file=sys.stderr)
        return 1
    print("check_layers: every include and link of src/ follows the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
