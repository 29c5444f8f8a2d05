#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: the sample host zm-host on
# the sample install of the build tree, as the game "Bubble Harbour" of channel 7. It
# prints the library's version, the last error and configuration values it read.
# Further zm-host options may follow (see host/ZmHost.cpp).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
zm_install_missing
zm_build "$ZM_ROOT/build" -DCMAKE_BUILD_TYPE=Release

install="$ZM_ROOT/build/sample-install"
ZELMORANTMOLVIX_REGISTRY_DIR="$install/registry" "$ZM_ROOT/build/bin/zm-host" \
  --install "$install/game" --id 1001 --name "Bubble Harbour" --channel 7 --price 19.95 \
  --string "Game Title=(none)" --string "Channel Name=(none)" --string "Support Email=(none)" \
  --int "Volume=0" --int "Trial Minutes=0" --int "Start Level=1" --float "Purchase Price=0" \
  "$@"
