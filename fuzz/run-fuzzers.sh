#!/bin/sh
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each for a bounded time on a copy of its seed corpus. Fails on the first
# crash, leak, sanitizer report or time-out. ZM_FUZZ_SECONDS sets the time per target
# (30 by default).
set -eu
cd "$(dirname "$0")/.."
seconds="${ZM_FUZZ_SECONDS:-30}"
build="${ZM_FUZZ_BUILD:-build-fuzz}"

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZM_FUZZ=ON -DZM_SANITIZE=ON -DZM_BUILD_TESTS=OFF -DZM_BUILD_BENCH=OFF >/dev/null
# Every fuzz/<Name>Fuzz.cpp is a target with its seeds in fuzz/corpus/<Name>.
targets=""
for source in fuzz/*Fuzz.cpp; do
    name="$(basename "$source" Fuzz.cpp)"
    targets="$targets $name"
done
ninja -C "$build" $(for t in $targets; do printf '%sFuzz ' "$t"; done)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
for target in $targets; do
    mkdir -p "$work/$target"
    if [ -d "fuzz/corpus/$target" ]; then
        cp fuzz/corpus/$target/* "$work/$target/"
    fi
    dict=""
    if [ -f "fuzz/$target.dict" ]; then
        dict="-dict=fuzz/$target.dict"
    fi
    echo "== ${target}Fuzz for ${seconds}s"
    if ! "$build/bin/${target}Fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        -artifact_prefix="$work/" $dict "$work/$target" >"$work/$target.log" 2>&1; then
        tail -n 60 "$work/$target.log"
        for crash in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
            [ -e "$crash" ] && cp "$crash" . && echo "kept $(basename "$crash")"
        done
        status=1
    else
        tail -n 1 "$work/$target.log"
    fi
done
exit $status
