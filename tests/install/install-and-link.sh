#!/usr/bin/env bash
# Installs the build into a temporary prefix, as a studio would, and checks the
# install from the outside:
#
#   install-and-link.sh BUILD SOURCE MODE [FLAGS]
#
# MODE find-package: a C game (consumer/) built with find_package(ZelmorantMolvix),
#                    and the installed zm-preview run headless on its game folder,
#      pkg-config:   the same game built with the flags of `pkg-config ZelmorantMolvix`
#                    and the run path $ORIGIN, and run from its game folder,
#      example:      the example host examples/sdl2-host built with find_package,
#      plain:        first configures and builds SOURCE in BUILD as the README's recipe
#                    does, with the default options and with GoogleTest and Google
#                    Benchmark out of reach, then installs that build and runs the game
#                    as find-package does. BUILD is kept between runs, so a later run
#                    builds only what changed.
# The games run on a game folder that the installed zm-pack makes (new-game) and load
# the library from there: its soname libZelmorantMolvix.so.1. FLAGS are added to every
# compile and link (the sanitizer build's). Everything else is written below one
# temporary folder, removed at the end.
set -euo pipefail

mode="$3"
[ "$mode" != plain ] || mkdir -p "$1"
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
flags="${4:-}"
here="$source/tests/install"

work="$(mktemp -d "${TMPDIR:-/tmp}/zm-install.XXXXXX")"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "install test: $*" >&2; exit 1; }

# The recipe needs only the library's dependencies: a configure that cannot find the
# test and benchmark frameworks builds the library, its module, the tools and the
# starter data, and no test or benchmark.
if [ "$mode" = plain ]; then
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON > "$work/plain-configure.log" 2>&1 ||
    { cat "$work/plain-configure.log"; fail "the plain configure failed"; }
  cmake --build "$build" -j "${ZM_INSTALL_TEST_JOBS:-4}" > "$work/plain-build.log" 2>&1 ||
    { tail -50 "$work/plain-build.log"; fail "the plain build failed"; }
  built="$(find "$build/bin" -maxdepth 1 \( -name 'zm_tests_*' -o -name 'bench_*' -o -name 'zm-interface-probe' \) -printf '%f ')"
  [ -z "$built" ] || fail "the plain build built tests or benchmarks: $built"
fi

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
for file in lib/libZelmorantMolvixInternet.so include/ZelmorantMolvix.h bin/zm-sign bin/zm-pack bin/zm-preview \
            lib/cmake/ZelmorantMolvix/ZelmorantMolvixConfig.cmake \
            lib/cmake/ZelmorantMolvix/ZelmorantMolvixConfigVersion.cmake lib/pkgconfig/ZelmorantMolvix.pc \
            share/ZelmorantMolvix/Molvix.dat; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
[ -x "$prefix/bin/zm-pack" ] && [ -x "$prefix/bin/zm-sign" ] && [ -x "$prefix/bin/zm-preview" ] ||
  fail "the tools are not programs"

# A game folder, made by the installed tools from the studio's key: the library, its
# module, the starter product data and the game's archives, each set signed. Loose
# below Molvix/, a purchase layout whose page starts a download, so the HTTP module
# must load.
"$prefix/bin/zm-sign" keygen "$work/release.secretkey" "$work/release.pubkey" > /dev/null ||
  fail "zm-sign keygen failed"
folder="$work/game"
"$prefix/bin/zm-pack" new-game "$folder" --id 1001 --name "Bubble Harbour" --channel 7 \
  --key "$work/release.secretkey" > "$work/new-game.log" 2>&1 || { cat "$work/new-game.log"; fail "zm-pack new-game failed"; }
for set in Molvix Application Channel; do
  "$prefix/bin/zm-sign" verify "$folder/ZelmorantMolvix.pubkey" "$folder" "$set" > /dev/null ||
    fail "the $set set of the new game folder does not check out"
done
mkdir -p "$folder/Molvix"
cp "$here/ZMPurchasingLayout.guiform.txt" "$folder/Molvix/"

# Runs the game from a folder of its own with its own registry and shared install
# folder (never the machine's); its output is kept. LD_LIBRARY_PATH, when given, is
# where the game finds the library.
run_game() {
  local game="$1" path="${2:-}" output="$work/game-output.txt"
  mkdir -p "$work/cwd" "$work/registry"
  if ! (cd "$work/cwd" && LD_LIBRARY_PATH="$path" ZELMORANTMOLVIX_REGISTRY_DIR="$work/registry" \
        ZELMORANTMOLVIX_PROGRAM_FILES_DIR="$work/ProgramFiles" \
        ZELMORANTMOLVIX_DEBUG_OUTPUT="$work/debug.txt" "$game" "$folder/libZelmorantMolvixInternet.so") > "$output"; then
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
  loaded="$(LD_LIBRARY_PATH="$path" ldd "$game" | sed -n 's/^[[:space:]]*libZelmorantMolvix\.so\.1 => \([^ ]*\) .*/\1/p')"
  [ -n "$loaded" ] && [ "$(readlink -f "$loaded")" = "$(readlink -f "$folder/libZelmorantMolvix.so.1")" ] ||
    fail "the game loads '$loaded', not $folder/libZelmorantMolvix.so.1"
}

# The installed previewer draws the game folder's purchase menu without a window (the
# installed zm-pack beside it is its checker) and leaves the game folder as it was.
run_preview() {
  local before
  before="$(cd "$folder" && find . -type f -printf '%p %s %T@\n' | sort)"
  "$prefix/bin/zm-preview" "$folder" --menu purchase --png "$work/preview.png" --frames 2 > "$work/preview.txt" 2>&1 ||
    { cat "$work/preview.txt"; fail "zm-preview failed"; }
  grep -qx "Written: $work/preview.png" "$work/preview.txt" && [ -s "$work/preview.png" ] ||
    fail "zm-preview wrote no picture"
  [ "$(cd "$folder" && find . -type f -printf '%p %s %T@\n' | sort)" = "$before" ] || fail "zm-preview changed the game folder"
}

configure() { # SOURCE_FOLDER BUILD_FOLDER
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" > "$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; fail "configuring $1 failed"; }
  cmake --build "$2" > "$work/build.log" 2>&1 || { cat "$work/build.log"; fail "building $1 failed"; }
}

case "$mode" in
  find-package|plain)
    # The build tree's run path names the install's lib/; the game folder comes first.
    configure "$here/consumer" "$work/consumer"
    run_game "$work/consumer/zm-minimal-host" "$folder"
    run_preview
    ;;
  pkg-config)
    export PKG_CONFIG_PATH="$lib/pkgconfig"
    [ "$(pkg-config --modversion ZelmorantMolvix)" = "$(basename "$real" | sed 's/^libZelmorantMolvix\.so\.//')" ] ||
      fail "pkg-config reports version $(pkg-config --modversion ZelmorantMolvix)"
    # As a game ships: in its game folder, finding the library beside it ($ORIGIN).
    # shellcheck disable=SC2046,SC2086
    cc -std=c99 -pedantic-errors -Wall -Wextra -Werror $flags $(pkg-config --cflags ZelmorantMolvix) \
       "$here/consumer/MinimalHost.c" -o "$folder/zm-minimal-host" $(pkg-config --libs ZelmorantMolvix) -ldl \
       -Wl,-rpath,'$ORIGIN' || fail "building with pkg-config failed"
    run_game "$folder/zm-minimal-host"
    ;;
  example)
    configure "$source/examples/sdl2-host" "$work/example"
    [ -x "$work/example/zm-sdl2-host" ] || fail "the example host was not built"
    # It runs on the game folder, in SDL's window-less video driver, until it is stopped:
    # once its session draws, the library's picture caches appear below the folder.
    mkdir -p "$work/cwd" "$work/registry"
    (cd "$work/cwd" && LD_LIBRARY_PATH="$folder" SDL_VIDEODRIVER=dummy ZELMORANTMOLVIX_REGISTRY_DIR="$work/registry" \
       exec "$work/example/zm-sdl2-host") > "$work/example.log" 2>&1 &
    example=$!
    cached() { find "$folder/Molvix/Cache" -type f 2> /dev/null | head -1 || true; }
    for _ in $(seq 600); do
      [ -z "$(cached)" ] || break
      kill -0 "$example" 2> /dev/null || break
      sleep 0.1
    done
    drawn="$(cached)"
    kill "$example" 2> /dev/null || { cat "$work/example.log"; fail "the example host ended by itself"; }
    wait "$example" || true
    [ -n "$drawn" ] || { cat "$work/example.log"; fail "the example host drew no menu within 60 s"; }
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac
echo "install test $mode: ok"
