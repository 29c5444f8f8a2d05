#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
zm_install_missing
zm_build "$ZM_ROOT/build" -DCMAKE_BUILD_TYPE=Release
"$ZM_ROOT/build/bin/zm-engine-demo" "$@"
