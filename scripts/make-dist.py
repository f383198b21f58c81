#!/usr/bin/env python3
"""Builds the release for Windows users: OUT_DIR/aogame-VERSION-win32.zip with the built
aogame.exe and the read-me (CP932 with CRLF line ends, as Notepad on a Japanese system reads
it). The same build gives the same bytes: fixed order, time stamps and permissions.

Usage: make-dist.py BUILD_DIR OUT_DIR
"""
import os
import re
import sys
import zipfile

# The zip's entries carry this time, not the time of the build.
FIXED_TIME = (2026, 1, 1, 0, 0, 0)


def version(build_dir):
    with open(os.path.join(build_dir, "generated", "version.h"), encoding="utf-8") as header:
        found = re.search(r'#define AOGAME_VERSION "([^"]+)"', header.read())
    if not found:
        sys.exit("make-dist: no version in the generated version.h")
    return found.group(1)


def readme(source_dir, version_text):
    with open(os.path.join(source_dir, "res", "readme-win32.txt"), encoding="utf-8") as text:
        body = text.read().replace("@VERSION@", version_text)
    return body.replace("\r\n", "\n").replace("\n", "\r\n").encode("cp932")


def entry(name, mode):
    info = zipfile.ZipInfo(name, date_time=FIXED_TIME)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3  # Unix, so the permissions below are what is recorded
    info.external_attr = (0o100000 | mode) << 16
    return info


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build_dir, out_dir = sys.argv[1], sys.argv[2]
    source_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    version_text = version(build_dir)
    with open(os.path.join(build_dir, "aogame.exe"), "rb") as program:
        exe = program.read()
    os.makedirs(out_dir, exist_ok=True)
    target = os.path.join(out_dir, f"aogame-{version_text}-win32.zip")
    partial = target + ".part"
    with zipfile.ZipFile(partial, "w") as archive:
        archive.writestr(entry("aogame.exe", 0o755), exe, compresslevel=9)
        archive.writestr(entry("readme.txt", 0o644), readme(source_dir, version_text),
                         compresslevel=9)
    os.replace(partial, target)
    print(target)


if __name__ == "__main__":
    main()
