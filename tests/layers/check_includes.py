"""Checks every #include under src/ against the layering of the build.

Each include is resolved the way the compiler resolves it for that file (its own folder first for
quoted includes, then the include roots of its library) and judged by where the header lies:

- a platform file (src/platform/) includes only platform headers;
- a program folder includes only its own folder, the folders below it and the platform's public
  headers (src/platform/include/), never a private platform header (src/platform/<room>/);
- a generated header is included only by src/lib, and the configuration record only by
  src/lib/config.cpp.

Usage: check_includes.py --src SRC --generated DIR --layers navigation bridge update shell lib
(layers bottom to top). Prints each offending include and exits 1 when there is one.
"""

import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.MULTILINE)
SOURCE_SUFFIXES = {".c", ".cc", ".cpp", ".h", ".hh", ".hpp", ".inc", ".ipp"}
CONFIG_RECORD = "config_record.hpp"
CONFIG_READER = "lib/config.cpp"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--src", required=True, type=pathlib.Path)
    parser.add_argument("--generated", required=True, type=pathlib.Path)
    parser.add_argument("--layers", required=True, nargs="+")
    args = parser.parse_args()

    src = args.src.resolve()
    generated = args.generated.resolve()
    platform = src / "platform"
    platform_public = platform / "include"
    rank = {name: i for i, name in enumerate(args.layers)}

    def place(path):
        """('platform-public' | 'platform-private' | 'generated' | layer name | None, path)"""
        if path.is_relative_to(platform_public):
            return "platform-public"
        if path.is_relative_to(platform):
            return "platform-private"
        if path.is_relative_to(generated):
            return "generated"
        if path.is_relative_to(src):
            return path.relative_to(src).parts[0]
        return None

    def roots(owner):
        # The include roots of each library (src/CMakeLists.txt).
        if owner.startswith("platform"):
            return [platform_public, platform]
        if owner == "lib":
            return [src, platform_public, generated]
        return [src, platform_public]

    problems = []
    files = sorted(p for p in src.rglob("*") if p.is_file() and p.suffix in SOURCE_SUFFIXES)
    for path in files:
        owner = place(path)
        name = path.relative_to(src).as_posix()
        if owner not in ("platform-public", "platform-private") and owner not in rank:
            problems.append(f"{name}: folder src/{owner}/ is in no layer (src/CMakeLists.txt)")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            quoted, header = match.group(1) == '"', match.group(2)
            line = text.count("\n", 0, match.start()) + 1
            spelled = f'"{header}"' if quoted else f"<{header}>"
            where = f"{name}:{line}: #include {spelled}"
            candidates = ([path.parent] if quoted else []) + roots(owner)
            found = next((d / header for d in candidates if (d / header).is_file()), None)
            if found is None:
                # A header generated at build time may not exist yet; its name alone says what it is.
                if pathlib.PurePosixPath(header).name == CONFIG_RECORD:
                    found = generated / CONFIG_RECORD
                else:
                    continue  # a system or library header
            target = place(found.resolve())
            if owner.startswith("platform"):
                if target not in ("platform-public", "platform-private"):
                    problems.append(f"{where}: the platform layer includes program code ({target})")
                continue
            if target == "platform-private":
                problems.append(f"{where}: program code includes a private platform header")
            elif target == "generated":
                if owner != "lib":
                    problems.append(f"{where}: generated headers belong to src/lib alone")
                elif found.name == CONFIG_RECORD and name != CONFIG_READER:
                    problems.append(f"{where}: only {CONFIG_READER} reads the configuration record")
            elif target in rank and rank[target] > rank[owner]:
                problems.append(f"{where}: {owner} includes {target}, a folder above it "
                                f"(order bottom to top: {' '.join(args.layers)})")
            elif target not in rank and target != "platform-public":
                problems.append(f"{where}: includes from src/{target}/, which is in no layer")

    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) break the layering")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
