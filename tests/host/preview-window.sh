#!/usr/bin/env bash
# Runs under xvfb-run: zm-preview's window on a game folder with a loose two-page
# layout. A click opens the second page; the layout is then saved again, broken,
# mended and cut to one page, each step awaited in zm-preview's output; a picture of
# the window is taken while it shows the broken layout; the window is closed at last.
#   preview-window.sh CLOSE-TOOL LAYOUT STEPS OUTPUT PICTURE ZM-PREVIEW-COMMAND...
# STEPS holds the layouts two-pages.txt, broken.txt and one-page.txt, each saved over
# LAYOUT as an editor saves it (a temporary file renamed over it).
set -euo pipefail
close_tool=$1 layout=$2 steps=$3 output=$4 picture=$5
shift 5
export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/window-session.supp"
"$@" > "$output" 2>&1 &
preview=$!
# Waits up to 30 s until the output has COUNT lines that begin with TEXT.
wait_for() {
  for _ in $(seq 300); do
    [ "$(grep -c "^$2" "$output" || true)" -ge "$1" ] && return 0
    sleep 0.1
  done
  echo "preview-window.sh: no line $1 beginning with \"$2\"" >&2
  kill "$preview"
  exit 1
}
save() {
  cp "$steps/$1" "$layout.swp"
  mv "$layout.swp" "$layout"
}
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^zm-preview: ' | head -n 1)
wait_for 1 "Shown:"
# The button takes a press once the pointer has moved over it, as a player's pointer
# does (the pointer starts at the middle of the screen, which is the window's).
xdotool mousemove --window "$window" 500 380
sleep 0.3
xdotool mousemove --window "$window" 512 384
sleep 0.3
xdotool click 1
sleep 1
save two-pages.txt
wait_for 2 "Shown:"
save broken.txt
wait_for 1 "Content error:"
sleep 0.5
import -window "$window" "$picture"
save two-pages.txt
wait_for 3 "Shown:"
save one-page.txt
wait_for 4 "Shown:"
"$close_tool" "$window"
wait "$preview"
