#!/usr/bin/env bash
# Shared by the README's commands: installs what is missing and configures builds.
set -euo pipefail

ZM_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# CMAKE_BUILD_PARALLEL_LEVEL, when set, caps the build and test jobs.
ZM_JOBS="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 4)}"

ZM_PACKAGES=(
  cmake ninja-build g++ clang pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libjpeg62-turbo-dev libpng-dev libfreetype-dev libcurl4-openssl-dev libssl-dev libsodium-dev ca-certificates
  fonts-dejavu-core fonts-open-sans
  python3 openssl curl zip unzip locales strace iproute2
  libsdl2-dev libpixman-1-dev liburing-dev libcairo2-dev
  imagemagick
  xvfb xauth xdotool
)

zm_install_missing() {
  local missing=()
  for p in "${ZM_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
  zm_install_clang_runtime
}

# clang's sanitizer and fuzzer runtimes, which the fuzz targets link, come in a package
# of clang's own version that clang only recommends.
zm_install_clang_runtime() {
  local runtime major package sudo=""
  runtime="$(clang -print-runtime-dir 2>/dev/null)/libclang_rt.fuzzer-x86_64.a"
  [ -f "$runtime" ] && return 0
  major="$(clang -dumpversion | cut -d. -f1)"
  package="libclang-rt-${major}-dev"
  echo "Installing: $package"
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "$package"
}

# The sessions of the tests, the fuzz targets and the main job name their shared
# install folder (the registry's ProgramFilesDir); one that names none would read and
# fill the machine's /opt/ZelmorantMolvix. The guard points that fallback at a fresh
# folder that must stay absent (ZELMORANTMOLVIX_PROGRAM_FILES_DIR), and the check fails
# the command when something made it.
zm_guard_unnamed_shared_folder() {
  ZM_UNNAMED_ROOT="$(mktemp -d "${TMPDIR:-/tmp}/zm-unnamed.XXXXXX")"
  trap 'rm -rf "$ZM_UNNAMED_ROOT"' EXIT
  export ZELMORANTMOLVIX_PROGRAM_FILES_DIR="$ZM_UNNAMED_ROOT/ProgramFiles"
}

zm_check_unnamed_shared_folder() {
  if [ -e "$ZELMORANTMOLVIX_PROGRAM_FILES_DIR" ]; then
    echo "A session named no shared install folder and wrote $ZELMORANTMOLVIX_PROGRAM_FILES_DIR, which stands" \
         "for the machine's /opt: set the registry's ProgramFilesDir for it." >&2
    exit 1
  fi
}

# zm_build <build dir> [cmake options...]
zm_build() {
  local dir="$1"; shift
  cmake -S "$ZM_ROOT" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$ZM_JOBS"
}
