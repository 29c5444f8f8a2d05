#!/usr/bin/env bash
# compare-frames.sh BASE_BUILD BUILD [JOBS]: what reaches the game's buffer, frame by
# frame, on another build's library beside this one's. The interface probe of BUILD
# plays the sample's purchase and referral scripts and a scroll through the game list,
# in every buffer mode, at nine sizes, drawn full and minimal (one buffer, and two in
# turn), on each build's sample install; each frame's update rectangles and the hashes
# of the screen and the drawn buffer must agree. Both builds need tests on (the probe)
# and their sample install made. Exits 1 when a case differs or plays short.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: bench/compare-frames.sh BASE_BUILD BUILD [JOBS]" >&2; exit 2; }
base="$(cd "$1" && pwd)"
ours="$(cd "$2" && pwd)"
jobs="${3:-4}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
probe="$ours/bin/zm-interface-probe"
for b in "$base" "$ours"; do
    [ -f "$b/sample-install/game/libZelmorantMolvix.so" ] || { echo "no sample install in $b" >&2; exit 2; }
done
[ -x "$probe" ] || { echo "no $probe (configure with -DZM_BUILD_TESTS=ON)" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out"

# play BUILD NAME SCRIPT WIDTH HEIGHT MODE DRAW BUFFERS
play() {
    local build="$1" name="$2" script="$3" w="$4" h="$5" mode="$6" draw="$7" buffers="$8"
    local menu=0 file="$scripts/purchase.txt" last=55
    case "$script" in
        referral) menu=1 file="$scripts/referral.txt" last=90 ;;
        scroll) menu=1 file="$here/referral-list-scroll.txt" last=85 ;;
    esac
    local d
    d="$(mktemp -d "$work/run-XXXXXX")"
    mkdir -p "$d/game" "$d/host" "$d/registry" "$d/shared"
    for f in libZelmorantMolvix.so Molvix.dat Application.dat Channel.dat; do
        [ -f "$build/sample-install/game/$f" ] && cp "$build/sample-install/game/$f" "$d/game/"
    done
    (cd "$d/host" && ZELMORANTMOLVIX_REGISTRY_DIR="$d/registry" ZELMORANTMOLVIX_DEBUG_OUTPUT="$d/debug.txt" \
        ZELMORANTMOLVIX_PROGRAM_FILES_DIR="$d/shared" \
        "$probe" "$d/game/libZelmorantMolvix.so" init 1001 "Bubble Harbour" 3 19.95 0 6 clock-step 16666667 \
        palette-cube enter "$menu" "$w" "$h" play "$file" "$last" "$mode" "$w" "$h" "$draw" "$buffers" shutdown) |
        grep -E "^play|^enter" >"$out/$name-$script-${w}x$h-m$mode-d$draw-b$buffers.txt" || true
    rm -rf "$d"
}
export -f play
export probe here work
export out="$work/out" scripts="$here/../sample/scripts"

for build in "base:$base" "ours:$ours"; do
    for script in purchase referral scroll; do
        for size in 640x480 800x600 1024x768 1280x720 1024x1024 1366x768 1920x1080 2560x1440 3840x2160; do
            for mode in 0 1 2 3 4; do
                for drawing in "0 1" "1 1" "1 2"; do
                    echo "${build#*:} ${build%%:*} $script ${size%x*} ${size#*x} $mode $drawing"
                done
            done
        done
    done
done | xargs -P "$jobs" -L 1 bash -c 'play "$@"' _

failed=0
cases=0
for f in "$out"/base-*.txt; do
    g="${f/\/base-/\/ours-}"
    cases=$((cases + 1))
    if ! cmp -s "$f" "$g"; then
        echo "differs: $(basename "$f" .txt | sed 's/^base-//')"
        failed=$((failed + 1))
    elif [ "$(grep -c '^play=' "$f")" -lt 40 ]; then
        echo "plays short: $(basename "$f" .txt | sed 's/^base-//')"
        failed=$((failed + 1))
    fi
done
echo "compared $cases cases: $failed differ or play short"
[ "$failed" -eq 0 ]
