#!/usr/bin/env bash
# Runs under xvfb-run: starts zm-host with a live window, moves the pointer into it and
# clicks, types "Hi", presses Left, and closes the window as a window manager would.
#   window-session.sh CLOSE-TOOL ZM-HOST-COMMAND...
set -euo pipefail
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
xdotool type --delay 20 Hi
xdotool key Left
"$close_tool" "$window"
wait "$host"
