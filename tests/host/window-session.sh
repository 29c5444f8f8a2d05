#!/usr/bin/env bash
# Runs under xvfb-run: starts zm-host with a live window, moves the pointer into it and
# clicks, types "Hi", presses Left, and closes the window as a window manager would.
#   window-session.sh [--text TEXT] CLOSE-TOOL ZM-HOST-COMMAND...
# --text types TEXT in place of "Hi". SDL sets its keyboard state from the keys held
# at the moment it reads the window's first events (X's keymap notice on entering);
# read late, while "H" holds Shift, the click gets a Shift of its own.
set -euo pipefail
text=Hi
if [ "$1" = --text ]; then
  text="$2"
  shift 2
fi
close_tool="$1"
shift
# SDL2 draws without OpenGL, which Xvfb machines may lack; under the sanitizer the
# leaks of the system's D-Bus library that SDL2 starts are not the host's.
export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/window-session.supp"
"$@" &
host=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^zm-host: ' | head -n 1)
xdotool mousemove --window "$window" 40 30
xdotool click 1
timeout 20 xdotool windowfocus --sync "$window"
xdotool type --delay 20 "$text"
xdotool key Left
"$close_tool" "$window"
wait "$host"
