#!/usr/bin/env python3
"""The oldest Windows the program runs on, from its imports: every function the built
program imports must be in first_exports.txt, with the version of Windows whose system DLL
first exported it; the newest of those is the oldest Windows it runs on, and the read-me for
Windows users must name it, in its Japanese and its English part.

Usage: windows_version_test.py SOURCE_DIR AOGAME_EXE OBJDUMP
"""
import os
import re
import subprocess
import sys

source_dir, program, objdump = sys.argv[1:4]
here = os.path.dirname(os.path.abspath(__file__))


def dll_key(name):
    return re.sub(r"\.dll$", "", name, flags=re.IGNORECASE).upper()


def first_exports():
    versions, exports = [], {}
    with open(os.path.join(here, "first_exports.txt"), encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] == "version" and len(words) >= 3:
                versions.append((words[1], " ".join(words[2:])))
            elif len(words) == 3:
                exports[(dll_key(words[0]), words[1])] = words[2]
            else:
                sys.exit(f"FAIL: first_exports.txt line {number} is not 'DLL FUNCTION VERSION'")
    keys = [key for key, _ in versions]
    for (dll, function), version in exports.items():
        if version not in keys:
            sys.exit(f"FAIL: first_exports.txt gives {dll}!{function} the unknown version {version}")
    return versions, exports


def imports():
    dump = subprocess.run([objdump, "-p", program], capture_output=True, text=True, check=True)
    found, dll = [], None
    for line in dump.stdout.splitlines():
        named = re.match(r"\s*DLL Name:\s*(\S+)", line)
        if named:
            dll = named.group(1)
            continue
        if not line.strip():
            dll = None
            continue
        entry = re.match(r"\t\s*[0-9a-f]+\s+(\d+)\s+(\S+)\s*$", line)
        if dll and entry:
            found.append((dll, entry.group(2)))
        elif dll and re.match(r"\t\s*[0-9a-f]+\s+<none>", line):
            found.append((dll, "(by ordinal) " + line.split()[-1]))
    return found


versions, exports = first_exports()
order = {key: index for index, (key, _) in enumerate(versions)}
found = imports()
if not found:
    sys.exit(f"FAIL: no imports found in {program} (is {objdump} the right objdump?)")

unknown = [f"{dll}!{function}" for dll, function in found if (dll_key(dll), function) not in exports]
if unknown:
    for name in unknown:
        print(f"FAIL: {os.path.basename(program)} imports {name}, which tests/dist/first_exports.txt"
              " does not list: add it with the oldest Windows whose system DLL exports it",
              file=sys.stderr)
    sys.exit(1)

newest = max(order[exports[(dll_key(dll), function)]] for dll, function in found)
key, name = versions[newest]
needing = sorted(f"{dll}!{function}" for dll, function in found
                 if exports[(dll_key(dll), function)] == key)
print(f"{len(found)} imports; the oldest Windows that exports them all: Windows {name}"
      f" (for {', '.join(needing[:6])}{' ...' if len(needing) > 6 else ''})")

with open(os.path.join(source_dir, "res", "readme-win32.txt"), encoding="utf-8") as readme:
    text = readme.read()
failures = []
for said in (f"Windows {name} 以降", f"Windows {name} or later"):
    if said not in text:
        failures.append(f"res/readme-win32.txt does not say \"{said}\"")
for other_key, other in versions:
    if other_key != key and (f"Windows {other} 以降" in text or f"Windows {other} or later" in text):
        failures.append(f"res/readme-win32.txt names Windows {other}, but the program needs {name}")
for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
