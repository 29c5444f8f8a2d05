#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: the sample host zm-host on
# a copy of the sample install of the build tree (build/main-job-install), as the game
# "Bubble Harbour" of channel 7. It prints the library's version (and the last error,
# should initialisation fail) and the configuration values it read, then
# plays the purchase script sample/scripts/purchase.txt in a 1024x768 32-bit session
# and writes frames 1, 30, 40, 57, 60 and 70 as PNG files to build/host-frames/. When the sample
# data has the referral layout, the referral script sample/scripts/referral.txt runs
# the same way. Further zm-host options may follow (see host/ZmHost.cpp), e.g.
# --window to watch the session live. The job fails unless each session it runs is
# entered and completes by its script's WM_CLOSE, and unless the purchase session's
# order reached the sample host's order server, which answers the menu's order posts
# on 127.0.0.1:47120. The sessions run in a private network namespace of their own
# (scripts/private-network.sh) where the machine allows one, so another program
# listening on that port does not stop them. It builds only what it runs: the library,
# its HTTP module, the sample tools and install, and zm-host.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
zm_install_missing
zm_guard_unnamed_shared_folder
zm_build "$ZM_ROOT/build" -DCMAKE_BUILD_TYPE=Release -DZM_BUILD_TESTS=OFF -DZM_BUILD_BENCH=OFF

# The sessions run on a fresh copy of the sample install: a session copies the channel
# archive into its game folder and writes caches and registry values, and the build's
# own install must stay as the build made it for the tests that read it.
install="$ZM_ROOT/build/main-job-install"
"$ZM_ROOT/scripts/copy-sample-install.sh" "$install"
frames="$ZM_ROOT/build/host-frames"
mkdir -p "$frames"

network=("$ZM_ROOT/scripts/private-network.sh")
if ! "${network[@]}" true 2>/dev/null; then
  echo "No private network namespace on this machine: the order server needs 127.0.0.1:47120 free." >&2
  network=()
fi

# run_session MENU SCRIPT [zm-host options]: zero when the session ran to its end.
run_session() {
  local menu="$1" script="$2" log="$frames/$1-session.txt" status=0
  shift 2
  "${network[@]}" env ZELMORANTMOLVIX_REGISTRY_DIR="$install/registry" "$ZM_ROOT/build/bin/zm-host" \
    --install "$install/game" --id 1001 --name "Bubble Harbour" --channel 7 --price 19.95 \
    --order-server 47120 \
    --string "Game Title=(none)" --string "Channel Name=(none)" --string "Support Email=(none)" \
    --int "Volume=0" --int "Trial Minutes=0" --int "Start Level=1" --float "Purchase Price=0" \
    --menu "$menu" --size 1024x768 --mode 4 --script "$script" \
    --frames 90 --png-frames 1,30,40,57,60,70 --png-dir "$frames" "$@" | tee "$log"
  status=${PIPESTATUS[0]}
  if [ "$status" -ne 0 ]; then
    echo "The $menu session failed (zm-host exit status $status)." >&2
    return 1
  fi
  if ! grep -q '^Session complete after' "$log"; then
    echo "The $menu session did not complete." >&2
    return 1
  fi
  if [ "$menu" = purchase ] && ! grep -Eq '^Orders received: [1-9][0-9]*$' "$log"; then
    echo "The order server received no order from the purchase session." >&2
    return 1
  fi
  echo "The $menu session's frames are in $frames."
}

status=0
run_session purchase "$ZM_ROOT/sample/scripts/purchase.txt" "$@" || status=1
if [ -f "$ZM_ROOT/sample/archives/Molvix/Resources/ZMReferralLayout.guiform.txt" ] ||
   [ -f "$ZM_ROOT/sample/loose/Molvix/ZMReferralLayout.guiform.txt" ]; then
  run_session referral "$ZM_ROOT/sample/scripts/referral.txt" "$@" || status=1
else
  echo "No referral session: the sample data has no referral layout \"ZMReferralLayout\" yet."
fi
zm_check_unnamed_shared_folder
exit "$status"
