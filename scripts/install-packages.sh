#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; quick when all are present. Wine
# comes in both halves: wine32 runs our program, wine64 serves the 64-bit prefix of the tests
# (and makes `wineserver` the 64-bit server, which serves 32-bit prefixes as well).
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

packages=(cmake make g++-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686
          googletest wine wine32:i386 wine64 xvfb xauth x11-utils fonts-ipafont-gothic locales libx11-dev gcc
          xdotool python3
          fusefat exfat-fuse dosfstools exfatprogs fuse3 libfuse3-dev pkg-config clang-format)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
    missing+=(wine32:i386)
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The glibc locales: without them Wine converts non-ASCII names as ASCII. Japanese for the
# program (code page 932), Western and Chinese for the tests on other code pages (1252, 936).
generate=""
for wanted in ja_JP en_US zh_CN; do
    if ! locale -a 2>/dev/null | grep -qi "^$wanted\.utf-\?8$"; then
        $SUDO sed -i "s/^# *\($wanted.UTF-8 UTF-8\)/\1/" /etc/locale.gen
        grep -q "^$wanted.UTF-8 UTF-8" /etc/locale.gen || echo "$wanted.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
        generate=1
    fi
done
if [ -n "$generate" ]; then
    $SUDO locale-gen >/dev/null
fi
