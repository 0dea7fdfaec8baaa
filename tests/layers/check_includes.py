"""Checks every #include under src/ against the layering of the build.

Each include is resolved the way the compiler resolves it for that file (its own folder first for
quoted includes, then the include roots of its library) and judged by where the header lies.

--check layers (the default):
- a platform file (src/platform/) includes only platform headers;
- platform rooms are ranked (--rooms, lowest first): a file of a room, whether public header
  (include/platform/<room>/), shared code (<room>/) or backend code (<backend>/<room>/), includes
  only headers of its own room and the rooms below;
- public headers include only public headers, and shared code never includes a backend's;
- a program folder includes only its own folder, the folders below it (--layers, lowest first)
  and the platform's public headers, never a private platform header;
- a generated header is included only by src/lib, and the configuration record only by
  src/lib/config.cpp.

--check toolkit: the program folders and the platform's public headers include, of the headers
outside the source tree, only the C++ standard library and nlohmann-json; shared platform code
includes no toolkit header (GTK, GDK, GLib, GIO, WebKit, libsoup, curl, Win32).

Prints each offending include and exits 1 when there is one.
"""

import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.MULTILINE)
SOURCE_SUFFIXES = {".c", ".cc", ".cpp", ".h", ".hh", ".hpp", ".inc", ".ipp"}
CONFIG_RECORD = "config_record.hpp"
CONFIG_READER = "lib/config.cpp"
BACKENDS = {"gtk", "win32"}

STANDARD = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp
csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception
execution expected filesystem format forward_list fstream functional future initializer_list iomanip
ios iosfwd iostream istream iterator latch limits list locale map memory memory_resource mutex new
numbers numeric optional ostream print queue random ranges ratio regex scoped_allocator semaphore
set shared_mutex source_location span spanstream sstream stack stacktrace stdexcept stop_token
streambuf string string_view syncstream system_error thread tuple type_traits typeindex typeinfo
unordered_map unordered_set utility valarray variant vector version
""".split())
TOOLKIT = re.compile(r"^(gtk|gdk|gdk-pixbuf|gio|glib|gobject|webkit2?|jsc|libsoup|curl|cairo|pango)[/.-]"
                     r"|^(glib|glib-object|glib-unix|gio/gio)\.h$"
                     r"|^(windows|winhttp|shlobj|shobjidl|wrl|webview2|objbase|combaseapi)\.h$",
                     re.IGNORECASE)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--src", required=True, type=pathlib.Path)
    parser.add_argument("--generated", required=True, type=pathlib.Path)
    parser.add_argument("--layers", required=True, nargs="+")
    parser.add_argument("--rooms", required=True, nargs="+")
    parser.add_argument("--check", choices=["layers", "toolkit"], default="layers")
    args = parser.parse_args()

    src = args.src.resolve()
    generated = args.generated.resolve()
    platform = src / "platform"
    platform_public = platform / "include"
    rank = {name: i for i, name in enumerate(args.layers)}
    room_rank = {name: i for i, name in enumerate(args.rooms)}

    def place(path):
        """('platform-public' | 'platform-shared' | 'platform-backend' | 'generated' | layer | None)"""
        if path.is_relative_to(platform_public):
            return "platform-public"
        if path.is_relative_to(platform):
            parts = path.relative_to(platform).parts
            return "platform-backend" if parts[0] in BACKENDS else "platform-shared"
        if path.is_relative_to(generated):
            return "generated"
        if path.is_relative_to(src):
            return path.relative_to(src).parts[0]
        return None

    def room(path):
        if path.is_relative_to(platform_public):
            parts = path.relative_to(platform_public).parts  # platform/<room>/...
            return parts[1] if len(parts) > 2 else None
        parts = path.relative_to(platform).parts
        if parts[0] in BACKENDS:
            parts = parts[1:]
        return parts[0] if len(parts) > 1 else None

    def roots(owner):
        # The include roots of each library (src/CMakeLists.txt, src/platform/CMakeLists.txt).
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
        is_platform = owner.startswith("platform") if owner else False
        if not is_platform and owner not in rank:
            problems.append(f"{name}: folder src/{owner}/ is in no layer (src/CMakeLists.txt)")
            continue
        own_room = room(path) if is_platform else None
        if is_platform and own_room not in room_rank:
            problems.append(f"{name}: lies in no platform room (rooms: {' '.join(args.rooms)})")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            quoted, header = match.group(1) == '"', match.group(2)
            line = text.count("\n", 0, match.start()) + 1
            spelled = f'"{header}"' if quoted else f"<{header}>"
            where = f"{name}:{line}: #include {spelled}"
            candidates = ([path.parent] if quoted else []) + roots(owner)
            found = next((d / header for d in candidates if (d / header).is_file()), None)
            if found is None and pathlib.PurePosixPath(header).name == CONFIG_RECORD:
                found = generated / CONFIG_RECORD  # generated at build time; its name says what it is

            if args.check == "toolkit":
                if found is not None:
                    continue
                if owner == "platform-shared":
                    if TOOLKIT.search(header):
                        problems.append(f"{where}: shared platform code includes a toolkit header")
                elif owner != "platform-backend":
                    if header not in STANDARD and not header.startswith("nlohmann/"):
                        problems.append(f"{where}: {'a public platform header' if is_platform else 'program code'} "
                                        "includes a header outside the standard library and nlohmann-json")
                continue

            if found is None:
                continue  # a system or library header
            target = place(found.resolve())
            if is_platform:
                if not target or not target.startswith("platform"):
                    problems.append(f"{where}: the platform layer includes program code ({target})")
                    continue
                if owner == "platform-public" and target != "platform-public":
                    problems.append(f"{where}: a public header includes a private platform header")
                elif owner == "platform-shared" and target == "platform-backend":
                    problems.append(f"{where}: shared platform code includes a backend's header")
                target_room = room(found.resolve())
                if target_room in room_rank and room_rank[target_room] > room_rank[own_room]:
                    problems.append(f"{where}: room {own_room} includes {target_room}, a room above it "
                                    f"(rank lowest first: {' '.join(args.rooms)})")
                continue
            if target in ("platform-shared", "platform-backend"):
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
        print(f"{len(problems)} include(s) break the {'toolkit-free rule' if args.check == 'toolkit' else 'layering'}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
