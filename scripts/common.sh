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
  fonts-dejavu-core
  python3 openssl curl zip unzip locales strace iproute2
  libsdl2-dev libpixman-1-dev libcairo2-dev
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

# zm_build <build dir> [cmake options...]
zm_build() {
  local dir="$1"; shift
  cmake -S "$ZM_ROOT" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$ZM_JOBS"
}
