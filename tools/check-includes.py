#!/usr/bin/env python3
"""Fails when an include runs against the folders' order.

Each folder may include only itself and the folders listed for it; the order has no circle,
so a folder never reaches back to one that stands on it. A folder missing from the table is
itself an error, so a new folder has to take its place in the order first.
"""
import pathlib
import re
import sys

# Beneath: the folders each folder may stand on. files/ (private files, error kinds) and assets/
# (the catalogue and the generator) stand on nothing of ours; the windowing toolkit on files/;
# audio/ (the wave device and its helper) on the toolkit's scheduler and files/.
BASE = {"toolkit", "audio", "files", "assets"}
ALLOWED = {
    "files": set(),
    "assets": set(),
    "toolkit": {"files"},
    "audio": {"files", "toolkit"},
    "widgets": BASE,
    "game": BASE | {"widgets"},
}
for subsystem in ("sim", "actions", "games", "store", "diary", "day"):
    ALLOWED[subsystem] = BASE | {"widgets", "game"}
ALLOWED["app"] = set(ALLOWED) | {"desktop"}
# What stands outside the game may use all of it.
UNCHECKED = {"tests", "bench", "fuzz", "tools", "build", "debian", "docs", "desktop"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(path: pathlib.Path, root: pathlib.Path) -> str:
    return path.relative_to(root).parts[0]


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    problems = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in {".h", ".cpp", ".c"} or len(path.relative_to(root).parts) < 2:
            continue
        folder = folder_of(path, root)
        if folder in UNCHECKED or folder.startswith("build"):
            continue
        if folder not in ALLOWED:
            problems.append(f"{path.relative_to(root)}: folder {folder}/ has no place in the order")
            continue
        for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            parts = pathlib.PurePosixPath(target).parts
            if len(parts) < 2:
                continue  # a file of the same folder
            if parts[0] != folder and parts[0] not in ALLOWED[folder]:
                problems.append(f"{path.relative_to(root)}: includes {target}, but {folder}/ may not stand on {parts[0]}/")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) against the folders' order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
