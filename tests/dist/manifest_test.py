#!/usr/bin/env python3
"""The application manifest of the built program: read from its resources (type RT_MANIFEST,
id 1, the one the loader applies at process creation) and checked for common controls 6,
asInvoker, every Windows from Vista to 11 and DPI awareness.

Usage: manifest_test.py AOGAME_EXE
"""
import struct
import sys
import xml.etree.ElementTree as ET

RT_MANIFEST = 24
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1


def fail(message):
    sys.exit(f"FAIL: {message}")


def resource_section(image):
    if image[:2] != b"MZ":
        fail("not a PE program")
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        fail("no PE header")
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    if struct.unpack_from("<H", image, optional)[0] != 0x10B:
        fail("not a 32-bit program")
    rva, size = struct.unpack_from("<II", image, optional + 96 + 2 * 8)  # resource directory
    if rva == 0:
        fail("the program holds no resources")
    table = optional + optional_size
    for i in range(sections):
        name, vsize, vaddr, raw_size, raw_ptr = struct.unpack_from("<8sIIII", image, table + 40 * i)
        if vaddr <= rva < vaddr + max(vsize, raw_size):
            return image, raw_ptr, vaddr, rva - vaddr
    fail("no section holds the resource directory")


def entries(image, base, offset):
    named, ids = struct.unpack_from("<12xHH", image, base + offset)
    for i in range(named + ids):
        key, target = struct.unpack_from("<II", image, base + offset + 16 + 8 * i)
        yield (None if key & 0x80000000 else key), target


def find_manifest(path):
    with open(path, "rb") as program:
        image = program.read()
    image, base, vaddr, root = resource_section(image)
    for type_id, type_target in entries(image, base, root):
        if type_id != RT_MANIFEST:
            continue
        found = {}
        for res_id, res_target in entries(image, base, type_target & 0x7FFFFFFF):
            for _, lang_target in entries(image, base, res_target & 0x7FFFFFFF):
                data_rva, data_size = struct.unpack_from("<II", image, base + lang_target)
                start = base + data_rva - vaddr
                found[res_id] = image[start:start + data_size]
        return found
    return {}


manifests = find_manifest(sys.argv[1])
if CREATEPROCESS_MANIFEST_RESOURCE_ID not in manifests:
    fail(f"no RT_MANIFEST resource {CREATEPROCESS_MANIFEST_RESOURCE_ID} (found: {sorted(manifests)})")
try:
    root = ET.fromstring(manifests[CREATEPROCESS_MANIFEST_RESOURCE_ID])
except ET.ParseError as error:
    fail(f"the manifest is no XML: {error}")

ASM1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
WS2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
WS2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"

controls = [a for a in root.iter(ASM1 + "assemblyIdentity")
            if a.get("name") == "Microsoft.Windows.Common-Controls"]
if not controls or controls[0].get("version") != "6.0.0.0" or \
        controls[0].get("publicKeyToken") != "6595b64144ccf1df":
    fail("no dependency on common controls 6.0.0.0")

levels = [e.get("level") for e in root.iter(ASM3 + "requestedExecutionLevel")]
if levels != ["asInvoker"]:
    fail(f"execution level {levels}, not asInvoker")

wanted = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "10 and 11",
}
listed = {e.get("Id").lower() for e in root.iter(COMPAT + "supportedOS")}
missing = [name for key, name in wanted.items() if key not in listed]
if missing:
    fail(f"supportedOS lacks Windows {', '.join(missing)}")

aware = [e.text.strip().lower() for e in root.iter(WS2005 + "dpiAware")]
awareness = [e.text.strip().lower() for e in root.iter(WS2016 + "dpiAwareness")]
if aware != ["true"] and not any(a in ("system", "permonitor", "permonitorv2") for a in awareness):
    fail(f"not DPI aware (dpiAware {aware}, dpiAwareness {awareness})")

print("manifest: common controls 6, asInvoker, Vista to 11, DPI aware "
      f"(dpiAware {aware}, dpiAwareness {awareness})")
