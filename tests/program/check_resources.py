#!/usr/bin/env python3
"""A program as built carries its resources: an icon group of several sizes,
version information whose version is the project's and whose description is
the program's own, and the application manifest (common controls 6, per-monitor
DPI awareness, the supported Windows versions). Reads the PE file directly,
without the tools that wrote it.

    check_resources.py EXE VERSION DESCRIPTION     exit 0 when all is there
"""

import os
import struct
import sys
import xml.etree.ElementTree as ET

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
WINDOWS_7 = "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"


class Bad(Exception):
    pass


def resources(data):
    """{type id: {name id: bytes}} of a PE file's resource directory (first
    language of each), or raises Bad."""
    if data[:2] != b"MZ":
        raise Bad("not an executable (no MZ header)")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise Bad("no PE header")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + {0x10B: 96, 0x20B: 112}.get(magic, -1)
    if directories < optional:
        raise Bad(f"unknown optional header {magic:#x}")
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if rsrc_rva == 0 or rsrc_size == 0:
        raise Bad("no resource directory")
    table = optional + optional_size
    spans = []
    for i in range(sections):
        vsize, vaddr, rawsize, rawptr = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        spans.append((vaddr, max(vsize, rawsize), rawptr))

    def at(rva):
        for vaddr, size, rawptr in spans:
            if vaddr <= rva < vaddr + size:
                return rawptr + rva - vaddr
        raise Bad(f"address {rva:#x} outside every section")

    base = at(rsrc_rva)

    def entries(offset):
        named, ids = struct.unpack_from("<12xHH", data, base + offset)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * i)
            yield name, target

    found = {}
    for type_id, type_dir in entries(0):
        if not type_dir & 0x80000000 or type_id & 0x80000000:
            continue  # types we look for are numbered directories
        for name_id, name_dir in entries(type_dir & 0x7FFFFFFF):
            if not name_dir & 0x80000000:
                continue
            for _lang, leaf in entries(name_dir & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + (leaf & 0x7FFFFFFF))
                found.setdefault(type_id, {})[name_id] = data[at(rva):at(rva) + size]
                break
    return found


def version_node(data, offset):
    """One node of version information: (key, value, children, end offset)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    p = offset + 6
    key_end = p
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[p:key_end].decode("utf-16-le")
    p = (key_end + 2 + 3) & ~3
    if kind == 1:  # text, its length in characters with the terminator
        value = data[p:p + 2 * value_length].decode("utf-16-le").rstrip("\0")
        p += 2 * value_length
    else:
        value = data[p:p + value_length]
        p += value_length
    p = (p + 3) & ~3
    children = []
    while p < end:
        child = version_node(data, p)
        children.append(child)
        p = (child[3] + 3) & ~3
    return key, value, children, end


def check_version(blob, version, description, file_name):
    key, fixed, children, _ = version_node(blob, 0)
    if key != "VS_VERSION_INFO" or len(fixed) != 52:
        raise Bad(f"version information malformed ({key!r}, {len(fixed)} bytes of fixed information)")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed, 0)
    if signature != 0xFEEF04BD:
        raise Bad("version information without its signature")
    numbers = [int(v) for v in version.split(".")] + [0, 0, 0]
    want = ((numbers[0] << 16) | numbers[1], (numbers[2] << 16) | numbers[3])
    for what, got in (("file", (file_ms, file_ls)), ("product", (product_ms, product_ls))):
        if got != want:
            shown = f"{got[0] >> 16}.{got[0] & 0xFFFF}.{got[1] >> 16}.{got[1] & 0xFFFF}"
            raise Bad(f"fixed {what} version {shown}, project version {version}")
    strings = {}
    for child in children:
        if child[0] == "StringFileInfo":
            for table in child[2]:
                for k, v, _, _ in table[2]:
                    strings[k] = v
    expected = {"FileVersion": version, "ProductVersion": version, "FileDescription": description,
                "OriginalFilename": file_name}
    for k, v in expected.items():
        if strings.get(k) != v:
            raise Bad(f"{k} is {strings.get(k)!r}, expected {v!r}")
    for k in ("ProductName", "LegalCopyright"):
        if not strings.get(k):
            raise Bad(f"no {k}")
    if "Copyright" not in strings["LegalCopyright"]:
        raise Bad(f"LegalCopyright {strings['LegalCopyright']!r} is no copyright line")
    return strings


def check_icons(found):
    groups = found.get(RT_GROUP_ICON, {})
    if not groups:
        raise Bad("no icon group")
    group = groups[min(groups)]  # the one Explorer shows
    reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    if reserved != 0 or kind != 1:
        raise Bad("icon group malformed")
    sizes = []
    for i in range(count):
        width, height, _, _, _, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        image = found.get(RT_ICON, {}).get(icon_id)
        if image is None or len(image) != size:
            raise Bad(f"icon image {icon_id} of the group is missing")
        side = width or 256
        if width != height or bits != 32:
            raise Bad(f"icon image {icon_id}: {width}x{height} at {bits} bits, expected square 32-bit")
        sizes.append(side)
    for need in (16, 32, 48, 256):
        if need not in sizes:
            raise Bad(f"no {need} x {need} icon (sizes {sorted(sizes)})")
    return sorted(sizes)


def check_manifest(found):
    blob = found.get(RT_MANIFEST, {}).get(1)
    if blob is None:
        raise Bad("no application manifest (manifest resource 1)")
    try:
        root = ET.fromstring(blob)
    except ET.ParseError as e:
        raise Bad(f"manifest is not XML: {e}")

    def local(tag):
        return tag.split("}")[-1]

    elements = list(root.iter())
    controls = [e for e in elements if local(e.tag) == "assemblyIdentity"
                and e.get("name") == "Microsoft.Windows.Common-Controls"]
    if not controls or controls[0].get("version") != "6.0.0.0":
        raise Bad("manifest does not ask for common controls 6.0.0.0")
    awareness = {local(e.tag): (e.text or "").strip() for e in elements
                 if local(e.tag) in ("dpiAware", "dpiAwareness")}
    if awareness.get("dpiAware", "").lower() != "true/pm" or \
            "permonitor" not in awareness.get("dpiAwareness", "").lower().split(",")[0].strip():
        raise Bad(f"manifest is not per-monitor DPI aware: {awareness}")
    systems = {e.get("Id", "").lower() for e in elements if local(e.tag) == "supportedOS"}
    for guid, name in ((WINDOWS_7, "Windows 7"), (WINDOWS_10, "Windows 10 and 11")):
        if guid not in systems:
            raise Bad(f"manifest does not name {name} as supported")


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    exe, version, description = argv
    try:
        with open(exe, "rb") as f:
            data = f.read()
        found = resources(data)
        blob = found.get(RT_VERSION, {}).get(1)
        if not blob:
            raise Bad("no version information (version resource 1)")
        strings = check_version(blob, version, description, os.path.basename(exe))
        sizes = check_icons(found)
        check_manifest(found)
    except (Bad, struct.error, UnicodeDecodeError, OSError) as e:
        print(f"{exe}: {e}")
        return 1
    print(f"{os.path.basename(exe)}: version {strings['FileVersion']}, \"{strings['FileDescription']}\", "
          f"icon sizes {sizes}, manifest with common controls 6 and per-monitor DPI awareness")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
