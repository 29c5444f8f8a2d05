#!/usr/bin/env bash
# Installs the build into a temporary prefix, as a studio would, and checks the
# install from the outside:
#
#   install-and-link.sh BUILD SOURCE MODE [FLAGS]
#
# MODE find-package: a C game (consumer/) built with find_package(ZelmorantMolvix),
#      pkg-config:   the same game built with the flags of `pkg-config ZelmorantMolvix`,
#      example:      the example host examples/sdl2-host built with find_package.
# The games run on the sample install's archives put beside the installed library,
# which they load through its soname link libZelmorantMolvix.so.1. FLAGS are added to
# every compile and link (the sanitizer build's). Everything is written below one
# temporary folder, removed at the end.
set -euo pipefail

build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
mode="$3"
flags="${4:-}"
here="$source/tests/install"

work="$(mktemp -d "${TMPDIR:-/tmp}/zm-install.XXXXXX")"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > "$work/install.log" || { cat "$work/install.log"; fail "cmake --install failed"; }
lib="$prefix/lib"

# The layout a C library ships with: the versioned file, its soname link and the
# link-time name, the HTTP module beside it, the header, both package descriptions
# and the programs.
real="$(readlink -f "$lib/libZelmorantMolvix.so.1")"
[ -f "$real" ] && [ ! -L "$real" ] || fail "no libZelmorantMolvix.so.1 link to the library"
[ "$(readlink -f "$lib/libZelmorantMolvix.so")" = "$real" ] || fail "libZelmorantMolvix.so does not lead to $real"
soname="$(readelf -d "$real" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')"
[ "$soname" = "libZelmorantMolvix.so.1" ] || fail "the soname is '$soname'"
for file in lib/libZelmorantMolvixInternet.so include/ZelmorantMolvix.h bin/zm-sign bin/zm-pack \
            lib/cmake/ZelmorantMolvix/ZelmorantMolvixConfig.cmake \
            lib/cmake/ZelmorantMolvix/ZelmorantMolvixConfigVersion.cmake lib/pkgconfig/ZelmorantMolvix.pc; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
[ -x "$prefix/bin/zm-pack" ] && [ -x "$prefix/bin/zm-sign" ] || fail "the tools are not programs"

# A game folder: the library's own folder holds its archives and, loose below Molvix/,
# a purchase layout whose page starts a download, so the HTTP module must load.
for archive in Molvix.dat Application.dat; do
  cp "$build/sample-install/game/$archive" "$lib/"
done
mkdir -p "$lib/Molvix"
cp "$here/ZMPurchasingLayout.guiform.txt" "$lib/Molvix/"

# Runs the game from a folder of its own with its own registry and shared install
# folder (never the machine's); its output is kept.
run_game() {
  local game="$1" output="$work/game-output.txt"
  mkdir -p "$work/cwd" "$work/registry"
  if ! (cd "$work/cwd" && ZELMORANTMOLVIX_REGISTRY_DIR="$work/registry" \
        ZELMORANTMOLVIX_PROGRAM_FILES_DIR="$work/ProgramFiles" \
        ZELMORANTMOLVIX_DEBUG_OUTPUT="$work/debug.txt" "$game" "$lib/libZelmorantMolvixInternet.so") > "$output"; then
    cat "$output"; [ -f "$work/debug.txt" ] && cat "$work/debug.txt"
    fail "the game failed"
  fi
  cat "$output"
  if grep -q "the registry names no ProgramFilesDir" "$work/debug.txt" 2>/dev/null; then
    fail "the game's session used the machine's shared install folder"
  fi
  # The version line and the file name tell the same version.
  local version
  version="$(sed -n 's/^version=Zelmorant Molvix DLL Version \([0-9]*\)\.\([0-9]*\) Build \([0-9]*\)$/\1.\2.\3/p' "$output")"
  [ "$(basename "$real")" = "libZelmorantMolvix.so.$version" ] || fail "$(basename "$real") is not version '$version'"
  local loaded
  loaded="$(ldd "$game" | sed -n 's/^[[:space:]]*libZelmorantMolvix\.so\.1 => \([^ ]*\) .*/\1/p')"
  [ -n "$loaded" ] && [ "$(readlink -f "$loaded")" = "$real" ] || fail "the game loads '$loaded', not $lib/libZelmorantMolvix.so.1"
}

configure() { # SOURCE_FOLDER BUILD_FOLDER
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" > "$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; fail "configuring $1 failed"; }
  cmake --build "$2" > "$work/build.log" 2>&1 || { cat "$work/build.log"; fail "building $1 failed"; }
}

case "$mode" in
  find-package)
    configure "$here/consumer" "$work/consumer"
    run_game "$work/consumer/zm-minimal-host"
    ;;
  pkg-config)
    export PKG_CONFIG_PATH="$lib/pkgconfig"
    [ "$(pkg-config --modversion ZelmorantMolvix)" = "$(basename "$real" | sed 's/^libZelmorantMolvix\.so\.//')" ] ||
      fail "pkg-config reports version $(pkg-config --modversion ZelmorantMolvix)"
    # shellcheck disable=SC2046,SC2086
    cc -std=c99 -pedantic-errors -Wall -Wextra -Werror $flags $(pkg-config --cflags ZelmorantMolvix) \
       "$here/consumer/MinimalHost.c" -o "$work/zm-minimal-host" $(pkg-config --libs ZelmorantMolvix) -ldl \
       -Wl,-rpath,"$(pkg-config --variable=libdir ZelmorantMolvix)" || fail "building with pkg-config failed"
    run_game "$work/zm-minimal-host"
    ;;
  example)
    configure "$source/examples/sdl2-host" "$work/example"
    [ -x "$work/example/zm-sdl2-host" ] || fail "the example host was not built"
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac
echo "install test $mode: ok"
