#!/usr/bin/env bash
# Builds the static third-party libraries that the cross builds of basconst
# link: zlib, libpng, FreeType, libjpeg-turbo, giflib and libwebp, from
# Debian's own source packages (with Debian's patches, security fixes
# included), so that the Windows exe and the WebAssembly module draw fonts
# and decode pictures with the same code as a Debian machine.
#
#   third_party/build.sh mingw|wasm PREFIX [WORKDIR]
#
#   mingw  static libraries for Debian's MinGW-w64 -posix compilers, through
#          the project's toolchain file cmake/mingw-w64-x86_64.cmake; zlib is
#          Debian's libz-mingw-w64-dev, copied into PREFIX.
#   wasm   static libraries for Debian's Emscripten; zlib is built too.
#
# PREFIX receives include/, lib/*.a, lib/pkgconfig/*.pc, lib/cmake/freetype/
# and share/basconst-third-party/: find-libraries.cmake (for cmake -C), the
# stamp (inputs and source versions) and the build times.
# WORKDIR (default: PREFIX's parent/third-party-work, shared by both targets)
# keeps the downloaded source files, so that a second run downloads nothing,
# and the last build's logs. Delete WORKDIR/sources to pick up newer Debian
# versions. A run whose inputs (this script, ftmodule.h, the toolchain file,
# the compiler packages, the source versions) match PREFIX's stamp does
# nothing. Installs what it lacks with apt-get (CI runs as root).
set -euo pipefail

usage() {
  echo "usage: $0 mingw|wasm PREFIX [WORKDIR]" >&2
  exit 2
}
[ $# -ge 2 ] && [ $# -le 3 ] || usage
TARGET=$1
case $TARGET in mingw | wasm) ;; *) usage ;; esac
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(dirname "$HERE")
PREFIX=$(realpath -m "$2")
WORKDIR=$(realpath -m "${3:-$(dirname "$PREFIX")/third-party-work}")
SOURCES=$WORKDIR/sources     # downloaded .dsc/.orig/.debian files, kept
BUILD=$WORKDIR/build-$TARGET # extracted sources and build folders, redone
META=$PREFIX/share/basconst-third-party
JOBS=2 # the machine has 2 cores shared with other work
MINGW_TOOLCHAIN=$ROOT/cmake/mingw-w64-x86_64.cmake
MINGW_SYSROOT=/usr/x86_64-w64-mingw32
started=$EPOCHREALTIME

log() { echo "third_party/build.sh $TARGET: $*"; }
die() {
  echo "third_party/build.sh $TARGET: $*" >&2
  exit 1
}
# Seconds since a start taken from $EPOCHREALTIME, one decimal.
since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }

# ---------------------------------------------------------------------------
# Tools. A fresh Debian 12 machine lacks most of them; install only what is
# missing, so that a machine that has them runs without apt-get at all.
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q ' installed$'; }
missing=()
have_cmd cmake || missing+=(cmake)
have_cmd make || missing+=(make)
have_cmd dpkg-source || missing+=(dpkg-dev) # apt-get source, dpkg-source -x
case $TARGET in
  mingw)
    have_cmd x86_64-w64-mingw32-g++-posix || missing+=(g++-mingw-w64-x86-64-posix)
    have_pkg libz-mingw-w64-dev || missing+=(libz-mingw-w64-dev)
    have_cmd nasm || missing+=(nasm) # libjpeg-turbo's SIMD code for x86-64
    ;;
  wasm) have_cmd emcc || missing+=(emscripten) ;;
esac
if [ ${#missing[@]} -gt 0 ]; then
  [ "$(id -u)" = 0 ] || die "needs root to install: ${missing[*]}"
  step=$EPOCHREALTIME
  log "installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  log "apt-get install took $(since "$step") s"
fi
# Debian's Emscripten finds its JavaScript dependencies (acorn, ...) only here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# ---------------------------------------------------------------------------
# Debian source packages, cached in $SOURCES. A cached package counts only
# when every file that its .dsc lists is there with the listed SHA-256; then
# nothing is downloaded. Otherwise the files of the codename's main suite
# ("bookworm", not bookworm-security: the mirror answered 404 for the newest
# security .dsc of libpng1.6 and zlib) are fetched with a private apt state,
# so that the system's package lists stay as they are.
case $TARGET in
  mingw) packages=(libpng1.6 freetype libjpeg-turbo giflib libwebp) ;;
  wasm) packages=(zlib libpng1.6 freetype libjpeg-turbo giflib libwebp) ;;
esac
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")

dsc_checksums() { # the "sha256  file" lines of a .dsc's Checksums-Sha256
  awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && NF == 3 { print $1 "  " $3 }' "$1"
}
cached_dsc() { # the complete cached .dsc of package $1, newest version first
  local dsc
  while IFS= read -r dsc; do
    if (cd "$SOURCES" && dsc_checksums "$dsc" | sha256sum --check --status 2>/dev/null); then
      echo "$dsc"
      return
    fi
  done < <(compgen -G "$SOURCES/$1_*.dsc" | sort -rV)
}

# Both targets may run at once on one WORKDIR: one of them fetches at a time.
mkdir -p "$WORKDIR"
exec 9>"$WORKDIR/.fetch-lock"
flock 9
fetch=()
for p in "${packages[@]}"; do [ -n "$(cached_dsc "$p")" ] || fetch+=("$p"); done
if [ ${#fetch[@]} -gt 0 ]; then
  step=$EPOCHREALTIME
  A=$WORKDIR/apt
  mkdir -p "$A/parts" "$A/lists/partial" "$A/cache/archives/partial" "$SOURCES"
  : >"$A/none.list"
  # deb-src twins of the system's sources, in either of apt's two formats.
  rm -f "$A/parts/"*
  for f in /etc/apt/sources.list.d/*.sources; do
    if [ -f "$f" ]; then sed 's/^Types: deb$/Types: deb-src/' "$f" >"$A/parts/$(basename "$f")"; fi
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    if [ -f "$f" ]; then sed -n 's/^deb[[:space:]]/deb-src /p' "$f" >"$A/parts/$(basename "$f")"; fi
  done
  apt_opts=(-o Dir::Etc::SourceList="$A/none.list" -o Dir::Etc::SourceParts="$A/parts"
    -o Dir::State::Lists="$A/lists" -o Dir::Cache="$A/cache"
    -o APT::Sandbox::User=root) # root-owned folders: no _apt download sandbox
  apt-get "${apt_opts[@]}" -qq update
  for p in "${fetch[@]}"; do rm -f "$SOURCES/$p"_*; done # stale or broken copies
  requests=()
  for p in "${fetch[@]}"; do requests+=("$p/$codename"); done
  (cd "$SOURCES" && apt-get "${apt_opts[@]}" -qq source --download-only "${requests[@]}" >/dev/null)
  for p in "${fetch[@]}"; do [ -n "$(cached_dsc "$p")" ] || die "download of $p is incomplete"; done
  rm -rf "$A" # 20 MB of package lists, stale by the next download anyway
  download_time=$(since "$step")
  log "downloaded ${fetch[*]} in $download_time s"
fi

declare -A DSC
for p in "${packages[@]}"; do DSC[$p]=$(cached_dsc "$p"); done
exec 9>&-

# ---------------------------------------------------------------------------
# The stamp: everything that decides what lands in PREFIX.
make_key() {
  echo "target $TARGET"
  echo "scripts $(cat "$HERE/build.sh" "$HERE/ftmodule.h" | sha256sum | cut -d' ' -f1)"
  case $TARGET in
    mingw)
      echo "toolchain $(sha256sum <"$MINGW_TOOLCHAIN" | cut -d' ' -f1)"
      dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix \
        gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev \
        libz-mingw-w64-dev nasm cmake
      ;;
    wasm) dpkg-query -W -f='${Package} ${Version}\n' emscripten cmake ;;
  esac
  local p
  for p in "${packages[@]}"; do
    echo "source $(basename "${DSC[$p]}") $(sha256sum <"${DSC[$p]}" | cut -d' ' -f1)"
  done
}
KEY=$(make_key)
libs=(libz.a libpng16.a libfreetype.a libjpeg.a libgif.a libwebpdemux.a)
complete=yes
for l in "${libs[@]}"; do [ -f "$PREFIX/lib/$l" ] || complete=no; done
if [ $complete = yes ] && [ -f "$META/stamp" ] && [ "$(cat "$META/stamp")" = "$KEY" ]; then
  log "$PREFIX is up to date"
  exit 0
fi

# PREFIX is rebuilt from empty, so that no file of an older build survives;
# a folder that this script did not make is never emptied.
[ "$PREFIX" != / ] || die "PREFIX / is not a place for this"
if [ -d "$PREFIX" ] && [ -n "$(ls -A "$PREFIX")" ] && [ ! -d "$META" ]; then
  die "$PREFIX is not empty and was not made by this script; give another PREFIX"
fi
rm -rf "$PREFIX" "$BUILD"
mkdir -p "$META" "$BUILD/logs"
: >"$META/times"
if [ -n "${download_time:-}" ]; then echo "download ${fetch[*]} $download_time s" >>"$META/times"; fi

# Runs a build step with its output in a log, shown when the step fails.
logged() {
  local name=$1
  shift
  if ! "$@" >>"$BUILD/logs/$name.log" 2>&1; then
    tail -n 40 "$BUILD/logs/$name.log" >&2
    die "$name failed; full log: $BUILD/logs/$name.log"
  fi
}
# dpkg-source applies Debian's patches (the CVE fixes among them) and checks
# the files' checksums. It cannot check the .dsc's signature (no maintainer
# keyring here): apt-get checked the files against the signed archive index
# when it downloaded them.
extract() { # package log-name
  mkdir -p "$BUILD/src"
  logged "$2" dpkg-source --no-copy -x "${DSC[$1]}" "$BUILD/src/$1"
}
record() { # name seconds
  echo "$1 $2 s" >>"$META/times"
  log "$1 built in $2 s"
}

case $TARGET in
  mingw)
    cmake_cmd=(cmake -DCMAKE_TOOLCHAIN_FILE="$MINGW_TOOLCHAIN")
    ;;
  wasm)
    # emcmake adds Emscripten's toolchain file; its default test emulator
    # flag (--experimental-wasm-threads) is one that node 20 rejects.
    cmake_cmd=(emcmake cmake "-DCMAKE_CROSSCOMPILING_EMULATOR=node;--no-experimental-fetch")
    ;;
esac
cmake_configure() { # name source-folder cmake-arguments...
  local name=$1 src=$2
  shift 2
  logged "$name" "${cmake_cmd[@]}" -S "$src" -B "$BUILD/$name-build" -G "Unix Makefiles" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib \
    -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include" "$@"
}
cmake_build() { # name source-folder cmake-arguments...
  local name=$1
  cmake_configure "$@"
  logged "$name" cmake --build "$BUILD/$name-build" -j "$JOBS"
  logged "$name" cmake --install "$BUILD/$name-build"
}

# zlib. For Windows, Debian's package: copy its static library and headers
# (not libz.dll.a, which would make a program need zlib1.dll).
step=$EPOCHREALTIME
mkdir -p "$PREFIX/include" "$PREFIX/lib/pkgconfig"
case $TARGET in
  mingw)
    cp "$MINGW_SYSROOT/include/zlib.h" "$MINGW_SYSROOT/include/zconf.h" "$PREFIX/include/"
    cp "$MINGW_SYSROOT/lib/libz.a" "$PREFIX/lib/"
    zversion=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$PREFIX/include/zlib.h")
    cat >"$PREFIX/lib/pkgconfig/zlib.pc" <<EOF
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library
Version: $zversion

Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
EOF
    ;;
  wasm)
    # Debian's tarball lacks win32/zlib1.rc, which zlib's CMakeLists needs:
    # use its configure script instead (emconfigure sets CC=emcc, AR=emar).
    extract zlib zlib
    logged zlib sh -c "cd '$BUILD/src/zlib' && emconfigure ./configure --static --prefix='$PREFIX' \
      && emmake make -j $JOBS libz.a && emmake make install"
    ;;
esac
record zlib "$(since "$step")"

# libpng: static only, no tests or tools, no SIMD code (none for wasm, and
# one build for every x86-64), no linker version script (it only serves a
# shared library).
step=$EPOCHREALTIME
extract libpng1.6 libpng
cmake_build libpng "$BUILD/src/libpng1.6" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS=OFF -Dld-version-script=OFF
record libpng "$(since "$step")"

# FreeType with our module list and our zlib (its bundled copy of zlib would
# clash with ours at link time: duplicate inflateInit_), without the optional
# libraries that basconst does not need.
step=$EPOCHREALTIME
extract freetype freetype
cp "$HERE/ftmodule.h" "$BUILD/src/freetype/include/freetype/config/ftmodule.h"
cmake_build freetype "$BUILD/src/freetype" \
  -DBUILD_SHARED_LIBS=OFF -DFT_REQUIRE_ZLIB=TRUE -DFT_DISABLE_BZIP2=TRUE \
  -DFT_DISABLE_PNG=TRUE -DFT_DISABLE_HARFBUZZ=TRUE -DFT_DISABLE_BROTLI=TRUE
record freetype "$(since "$step")"

# libjpeg-turbo: the static library alone (no TurboJPEG wrapper, no tools),
# its files copied by hand, as its install step wants every target built.
# Its SIMD code needs nasm, which Windows builds have; WebAssembly has none
# of it. The accurate integer DCT that basconst uses gives the same pixels
# with or without it.
step=$EPOCHREALTIME
extract libjpeg-turbo libjpeg-turbo
case $TARGET in
  mingw) jpeg_simd=ON ;;
  wasm) jpeg_simd=OFF ;;
esac
jpeg_src=$BUILD/src/libjpeg-turbo
jpeg_build=$BUILD/libjpeg-turbo-build
cmake_configure libjpeg-turbo "$jpeg_src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
  -DWITH_SIMD=$jpeg_simd
logged libjpeg-turbo cmake --build "$jpeg_build" -j "$JOBS" --target jpeg-static
cp "$jpeg_src/jpeglib.h" "$jpeg_src/jerror.h" "$jpeg_src/jmorecfg.h" "$jpeg_build/jconfig.h" "$PREFIX/include/"
cp "$jpeg_build/libjpeg.a" "$PREFIX/lib/"
record libjpeg-turbo "$(since "$step")"

# giflib has a plain Makefile made for Unix shared libraries: compile the
# library's own files straight into a static archive.
step=$EPOCHREALTIME
extract giflib giflib
case $TARGET in
  mingw) c_compiler=x86_64-w64-mingw32-gcc-posix archiver=x86_64-w64-mingw32-ar ;;
  wasm) c_compiler=emcc archiver=emar ;;
esac
# static_library NAME LOG SOURCE-FOLDER FILE.c... : compiles the files with
# the target's C compiler into PREFIX/lib/libNAME.a.
static_library() {
  local name=$1 log_name=$2 src=$3 objects=() c
  shift 3
  for c in "$@"; do
    logged "$log_name" "$c_compiler" -O2 -c "$src/$c" -I "$src" -I "$src/src" -o "$src/${c//\//_}.o"
    objects+=("$src/${c//\//_}.o")
  done
  logged "$log_name" "$archiver" rcs "$PREFIX/lib/lib$name.a" "${objects[@]}"
}
static_library gif giflib "$BUILD/src/giflib" dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c \
  openbsd-reallocarray.c quantize.c
cp "$BUILD/src/giflib/gif_lib.h" "$PREFIX/include/"
record giflib "$(since "$step")"

# libwebp with the demuxer (animations). Windows builds the whole library,
# encoder and muxer included, for the test suite makes its WebP pictures with
# them under Wine; the page only decodes: there the decoder alone, and the
# demuxer's two files compiled beside it (its CMake target would pull in the
# encoder).
step=$EPOCHREALTIME
extract libwebp libwebp
webp_options=(-DBUILD_SHARED_LIBS=OFF -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF
  -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF
  -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF)
case $TARGET in
  mingw)
    cmake_build libwebp "$BUILD/src/libwebp" "${webp_options[@]}"
    webp_library=libwebp.a
    ;;
  wasm)
    cmake_configure libwebp "$BUILD/src/libwebp" "${webp_options[@]}"
    logged libwebp cmake --build "$BUILD/libwebp-build" -j "$JOBS" --target webpdecoder
    cp "$BUILD/libwebp-build/libwebpdecoder.a" "$PREFIX/lib/"
    static_library webpdemux libwebp "$BUILD/src/libwebp" src/demux/anim_decode.c src/demux/demux.c
    mkdir -p "$PREFIX/include/webp"
    cp "$BUILD/src/libwebp/src/webp/"{decode,demux,mux_types,types}.h "$PREFIX/include/webp/"
    webp_library=libwebpdecoder.a
    ;;
esac
record libwebp "$(since "$step")"

for l in "${libs[@]}"; do [ -f "$PREFIX/lib/$l" ] || die "$PREFIX/lib/$l was not installed"; done

# What a cross prefix does not need: libpng-config scripts and man pages.
rm -rf "${PREFIX:?}/bin" "${PREFIX:?}/share/man"
# FreeType's CMake package names our zlib by absolute path; make it relative
# to the package's own place, so that PREFIX can be moved or cached.
sed -i "s|\"$PREFIX/|\"\${_IMPORT_PREFIX}/|g" "$PREFIX/lib/cmake/freetype/freetype-config.cmake"

# The consumer's way in: a cache preload for CMake's FindZLIB, FindPNG and
# FindFreetype (cmake -C this-file). The toolchain files' find root modes
# (ONLY) re-root CMAKE_PREFIX_PATH under the MinGW sysroot, and the project's
# MinGW toolchain sets CMAKE_FIND_ROOT_PATH outright; set variables are used
# as they are. It names libz.a, never libz.dll.a (which needs zlib1.dll).
cat >"$META/find-libraries.cmake" <<'EOF'
# Made by third_party/build.sh. Use: cmake -C PREFIX/share/basconst-third-party/find-libraries.cmake
# Points CMake's FindZLIB, FindPNG, FindFreetype, FindJPEG and FindGIF, and
# the project's own search for libwebp, at the static
# libraries in this PREFIX; link Freetype::Freetype PNG::PNG ZLIB::ZLIB (in
# that order: FindFreetype's target does not carry the zlib that FreeType
# needs).
get_filename_component(_tp "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(ZLIB_INCLUDE_DIR "${_tp}/include" CACHE PATH "zlib headers (third_party/build.sh)")
set(ZLIB_LIBRARY "${_tp}/lib/libz.a" CACHE FILEPATH "static zlib (third_party/build.sh)")
set(PNG_PNG_INCLUDE_DIR "${_tp}/include" CACHE PATH "libpng headers (third_party/build.sh)")
set(PNG_LIBRARY "${_tp}/lib/libpng16.a" CACHE FILEPATH "static libpng (third_party/build.sh)")
set(FREETYPE_INCLUDE_DIR_ft2build "${_tp}/include/freetype2" CACHE PATH "FreeType headers (third_party/build.sh)")
set(FREETYPE_INCLUDE_DIR_freetype2 "${_tp}/include/freetype2" CACHE PATH "FreeType headers (third_party/build.sh)")
set(FREETYPE_LIBRARY "${_tp}/lib/libfreetype.a" CACHE FILEPATH "static FreeType (third_party/build.sh)")
set(JPEG_INCLUDE_DIR "${_tp}/include" CACHE PATH "libjpeg-turbo headers (third_party/build.sh)")
set(JPEG_LIBRARY "${_tp}/lib/libjpeg.a" CACHE FILEPATH "static libjpeg-turbo (third_party/build.sh)")
set(GIF_INCLUDE_DIR "${_tp}/include" CACHE PATH "giflib header (third_party/build.sh)")
set(GIF_LIBRARY "${_tp}/lib/libgif.a" CACHE FILEPATH "static giflib (third_party/build.sh)")
set(WEBP_INCLUDE_DIR "${_tp}/include" CACHE PATH "libwebp headers (third_party/build.sh)")
set(WEBP_LIBRARY "${_tp}/lib/@WEBP_LIBRARY@" CACHE FILEPATH "static libwebp (third_party/build.sh)")
set(WEBPDEMUX_LIBRARY "${_tp}/lib/libwebpdemux.a" CACHE FILEPATH "static libwebpdemux (third_party/build.sh)")
EOF
# The muxer, with which the tests write animated WebP files, is built for
# Windows only (the page has no tests of its own in C++).
if [ -f "$PREFIX/lib/libwebpmux.a" ]; then
  echo 'set(WEBPMUX_LIBRARY "${_tp}/lib/libwebpmux.a" CACHE FILEPATH "static libwebpmux (third_party/build.sh)")' \
    >>"$META/find-libraries.cmake"
fi
cat >>"$META/find-libraries.cmake" <<'EOF'
unset(_tp)
EOF
sed -i "s|@WEBP_LIBRARY@|$webp_library|" "$META/find-libraries.cmake"

# Keep the logs, drop the 40 MB of extracted sources and objects.
rm -rf "$BUILD/src" "$BUILD"/*-build

echo "$KEY" >"$META/stamp.new"
mv "$META/stamp.new" "$META/stamp" # last: a stamp means a complete PREFIX
log "done in $(since "$started") s; PREFIX=$PREFIX"
