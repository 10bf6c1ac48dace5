#!/usr/bin/env bash
# Consumer check of third_party/build.sh's libraries: builds check.cpp
# against PREFIX the way basconst will (CMake's FindFreetype and FindPNG, fed
# by PREFIX's find-libraries.cmake), runs it (MinGW: under Wine; wasm: under
# node, as an ES module given its .wasm bytes) on DejaVu Sans Mono, and
# compares its report with that of the same check built natively against
# Debian's binary packages: same modules, same face, the same pixels of the
# mono 'A', the same PNG bytes. For MinGW it also checks that the exe needs
# no DLL beyond those Windows ships. Prints the sizes.
#
#   third_party/check/run.sh mingw|wasm PREFIX [BUILDDIR]
#   third_party/check/run.sh native [BUILDDIR]
#
# BUILDDIR defaults to PREFIX's parent/third-party-check. FONT overrides the
# font. Installs what it lacks with apt-get (CI runs as root).
set -euo pipefail

usage() {
  echo "usage: $0 mingw|wasm PREFIX [BUILDDIR] | $0 native [BUILDDIR]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
TARGET=$1
shift
case $TARGET in
  mingw | wasm)
    [ $# -ge 1 ] && [ $# -le 2 ] || usage
    PREFIX=$(realpath -m "$1")
    BUILDDIR=$(realpath -m "${2:-$(dirname "$PREFIX")/third-party-check}")
    PRELOAD=$PREFIX/share/basconst-third-party/find-libraries.cmake
    [ -f "$PRELOAD" ] || { echo "$PRELOAD missing: run third_party/build.sh $TARGET $PREFIX first" >&2; exit 1; }
    ;;
  native)
    [ $# -le 1 ] || usage
    BUILDDIR=$(realpath -m "${1:-build-third-party-check}")
    ;;
  *) usage ;;
esac
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(dirname "$(dirname "$HERE")")
FONT=${FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf}
mkdir -p "$BUILDDIR"

have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q ' installed$'; }
missing=()
have_cmd cmake || missing+=(cmake)
have_cmd make || missing+=(make)
have_cmd g++ || missing+=(g++)
for p in libfreetype-dev libpng-dev zlib1g-dev; do have_pkg "$p" || missing+=("$p"); done
[ -f "$FONT" ] || missing+=(fonts-dejavu-core)
case $TARGET in
  mingw)
    have_cmd x86_64-w64-mingw32-g++-posix || missing+=(g++-mingw-w64-x86-64-posix)
    { have_cmd wine && [ -x /usr/lib/wine/wine64 ]; } || missing+=(wine wine64)
    ;;
  wasm) have_cmd emcc || missing+=(emscripten) ;;
esac
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs} # Debian's Emscripten needs it

build() { # folder cmake-command...
  local dir=$1
  shift
  if ! { "$@" -S "$HERE" -B "$dir" -DCMAKE_BUILD_TYPE=Release && cmake --build "$dir" -j 2; } >"$dir.log" 2>&1; then
    cat "$dir.log" >&2
    exit 1
  fi
  grep -- '-- FreeType:' "$dir.log"
}

# The reference: Debian's own FreeType, libpng and zlib.
build "$BUILDDIR/native" cmake
"$BUILDDIR/native/third_party_check" "$FONT" "$BUILDDIR/native.png" >"$BUILDDIR/native.txt"
if [ "$TARGET" = native ]; then
  cat "$BUILDDIR/native.txt"
  exit 0
fi

case $TARGET in
  mingw)
    build "$BUILDDIR/mingw" cmake -C "$PRELOAD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake"
    exe=$BUILDDIR/mingw/third_party_check.exe
    # A static program: nothing but DLLs that come with Windows.
    dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
    echo "imports: ${dlls//$'\n'/ }"
    for dll in $dlls; do
      case "${dll,,}" in
        kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll) ;;
        *) echo "third_party_check.exe needs $dll, which Windows does not ship" >&2; exit 1 ;;
      esac
    done
    # Wine in a private, throw-away prefix; its server is stopped at the end.
    WINEPREFIX=$(mktemp -d /tmp/third-party-wine.XXXXXX)
    export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    trap 'wineserver -k </dev/null >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
    # Wine's console turns "\n" into "\r\n" (text mode); the PNG is binary.
    wine "$exe" "$(winepath -w "$FONT" 2>/dev/null)" "$(winepath -w "$BUILDDIR/mingw.png" 2>/dev/null)" \
      </dev/null | tr -d '\r' >"$BUILDDIR/mingw.txt"
    x86_64-w64-mingw32-strip -o "$BUILDDIR/stripped.exe" "$exe"
    echo "size: third_party_check.exe $(stat -c %s "$exe") bytes, $(stat -c %s "$BUILDDIR/stripped.exe") stripped"
    ;;
  wasm)
    build "$BUILDDIR/wasm" emcmake cmake -C "$PRELOAD" "-DCMAKE_CROSSCOMPILING_EMULATOR=node;--no-experimental-fetch"
    node "$HERE/run.mjs" "$BUILDDIR/wasm/third_party_check.mjs" "$FONT" "$BUILDDIR/wasm.png" >"$BUILDDIR/wasm.txt"
    wasm=$BUILDDIR/wasm/third_party_check.wasm
    echo "size: third_party_check.wasm $(stat -c %s "$wasm") bytes, $(gzip -9 <"$wasm" | wc -c) gzipped;" \
      "third_party_check.mjs $(stat -c %s "$BUILDDIR/wasm/third_party_check.mjs") bytes"
    ;;
esac

cat "$BUILDDIR/$TARGET.txt"
if ! diff -u "$BUILDDIR/native.txt" "$BUILDDIR/$TARGET.txt"; then
  echo "the $TARGET build's report differs from the native one (above)" >&2
  exit 1
fi
cmp "$BUILDDIR/native.png" "$BUILDDIR/$TARGET.png"
echo "third_party check ($TARGET): same report and PNG as Debian's native libraries"
