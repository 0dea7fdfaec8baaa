#!/usr/bin/env python3
"""Checks the Windows executable as Windows will read it: a PE32+ image for x86-64 built for the
console subsystem, whose resources hold the icon group 32512 with seven images, the version
record with the record's strings (block 000004b0, translation 0x0000/1200) and, as the only
manifest, exactly the bytes of packaging/windows/morvellan.manifest; and that the WebView2
loader and its licence lie beside it.

    check_executable.py EXE MANIFEST VERSION [--beside]

A small reader of the PE format of its own: headers, sections, the resource tree.
"""
import os
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


class Image:
    def __init__(self, data: bytes):
        self.data = data
        if data[:2] != b"MZ":
            raise SystemExit("not an MZ executable")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise SystemExit("no PE signature")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        # PE32+: the data directories start at 112; the resource directory is the third.
        self.resource_rva, self.resource_size = struct.unpack_from("<II", data, optional + 112 + 2 * 8)
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, vsize, rva, raw_size, raw_offset = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((rva, max(vsize, raw_size), raw_offset))

    def offset(self, rva: int) -> int:
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise SystemExit(f"RVA {rva:#x} lies in no section")

    def resources(self):
        """{(type, name): [(language, bytes)]} from the resource tree (numeric ids only)."""
        if not self.resource_rva:
            return {}
        base = self.offset(self.resource_rva)

        def entries(at):
            named, numbered = struct.unpack_from("<HH", self.data, base + at + 12)
            for i in range(named + numbered):
                ident, target = struct.unpack_from("<II", self.data, base + at + 16 + 8 * i)
                yield ident, target

        found = {}
        for type_id, type_dir in entries(0):
            for name_id, name_dir in entries(type_dir & 0x7FFFFFFF):
                for language, leaf in entries(name_dir & 0x7FFFFFFF):
                    rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    start = self.offset(rva)
                    found.setdefault((type_id, name_id), []).append((language, self.data[start:start + size]))
        return found


def version_strings(record: bytes):
    """The StringFileInfo tables {block: {key: value}} and the Translation value."""
    def node(at):
        length, value_length, kind = struct.unpack_from("<HHH", record, at)
        key_end = at + 6
        while record[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = record[at + 6:key_end].decode("utf-16-le")
        value_at = (key_end + 2 + 3) & ~3
        value_bytes = value_length * 2 if kind == 1 else value_length
        children_at = (value_at + value_bytes + 3) & ~3
        return key, record[value_at:value_at + value_bytes], kind, children_at, at + length

    def children(start, end):
        while start < end:
            key, value, kind, first, after = node(start)
            yield key, value, kind, first, after
            start = (after + 3) & ~3

    key, _, _, first, end = node(0)
    if key != "VS_VERSION_INFO":
        raise SystemExit(f"version record named {key!r}")
    tables, translation = {}, None
    for key, _, _, child, after in children(first, end):
        if key == "StringFileInfo":
            for block, _, _, strings, block_end in children(child, after):
                tables[block] = {
                    name: value.decode("utf-16-le").rstrip("\0")
                    for name, value, _, _, _ in children(strings, block_end)
                }
        elif key == "VarFileInfo":
            for name, value, _, _, _ in children(child, after):
                if name == "Translation":
                    translation = struct.unpack("<HH", value[:4])
    return tables, translation


def main() -> None:
    exe, manifest_path, version = sys.argv[1:4]
    image = Image(open(exe, "rb").read())
    problems = []
    if image.machine != 0x8664 or image.magic != 0x20B:
        problems.append(f"not PE32+ x86-64 (machine {image.machine:#x}, magic {image.magic:#x})")
    if image.subsystem != 3:
        problems.append(f"subsystem {image.subsystem}, not the console (3)")

    resources = image.resources()
    group = resources.get((RT_GROUP_ICON, 32512))
    if not group:
        problems.append("no icon group 32512")
    else:
        _, data = group[0]
        _, kind, count = struct.unpack_from("<HHH", data, 0)
        icons = [struct.unpack_from("<H", data, 6 + 14 * i + 12)[0] for i in range(count)]
        if kind != 1 or count != 7:
            problems.append(f"icon group 32512 holds {count} images, not 7")
        missing = [i for i in icons if (RT_ICON, i) not in resources]
        if missing:
            problems.append(f"icon group 32512 names missing icons {missing}")

    records = [r for (kind, _), rs in resources.items() if kind == RT_VERSION for r in rs]
    if len(records) != 1:
        problems.append(f"{len(records)} version records")
    else:
        language, record = records[0]
        if language != 0:
            problems.append(f"version record in language {language:#x}, not neutral")
        tables, translation = version_strings(record)
        strings = tables.get("000004b0")
        if strings is None:
            problems.append(f"no string block 000004b0 (blocks: {sorted(tables)})")
        else:
            expected = {"ProductName": "Morvellan", "FileDescription": "Morvellan", "CompanyName": "Tessaro",
                        "FileVersion": version, "ProductVersion": version}
            for key, value in expected.items():
                if strings.get(key) != value:
                    problems.append(f"{key} is {strings.get(key)!r}, not {value!r}")
            if "Tessaro" not in strings.get("LegalCopyright", ""):
                problems.append(f"LegalCopyright {strings.get('LegalCopyright')!r} names not the maker")
        if translation != (0x0000, 1200):
            problems.append(f"translation {translation}, not (0x0000, 1200)")

    manifests = [r for (kind, _), rs in resources.items() if kind == RT_MANIFEST for r in rs]
    expected_manifest = open(manifest_path, "rb").read()
    if (RT_MANIFEST, 1) not in resources or len(manifests) != 1:
        problems.append(f"{len(manifests)} manifests; one is wanted, with id 1")
    elif manifests[0][1] != expected_manifest:
        problems.append("the manifest's bytes differ from " + manifest_path)

    if "--beside" in sys.argv[4:]:
        for name in ("WebView2Loader.dll", "WebView2Loader.LICENSE.txt"):
            if not os.path.isfile(os.path.join(os.path.dirname(exe), name)):
                problems.append(f"no {name} beside it")

    for p in problems:
        print(f"{exe}: {p}")
    if problems:
        sys.exit(1)
    print(f"{exe}: PE32+ x86-64 console, icon group 32512 of 7, version {version}, manifest as given")


if __name__ == "__main__":
    main()
