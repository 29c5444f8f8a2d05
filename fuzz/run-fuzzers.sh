#!/usr/bin/env bash
# Builds the whole tree with clang, AddressSanitizer, UndefinedBehaviorSanitizer and
# the libFuzzer targets (tests, benchmarks and tools too, warnings as errors, so that
# nothing breaks under clang unseen), then runs every target for a bounded time on a
# copy of its seed corpus, several at once, each in a work folder of its own. Prints
# each target's executions and coverage, and fails on a crash, leak, sanitizer report
# or time-out, and on a target that executed fewer than ZM_FUZZ_MIN_EXECUTIONS inputs
# (1000) or reports no coverage: a target that does not fuzz is a failure too. Each
# target also runs its seed files one by one, as libFuzzer runs files, and is
# interrupted once, as at a terminal; it fails when a seed file does not run, or when
# a scratch folder of it stays behind in /dev/shm or its temporary folder.
#   ZM_FUZZ_SECONDS   time per target (30); a target that executed fewer inputs than
#                     the least goes on until it has, within eight times that
#   ZM_FUZZ_JOBS      targets at once (half the processors; at most
#                     CMAKE_BUILD_PARALLEL_LEVEL when that is set)
#   ZM_FUZZ_BUILD     the build folder (build-fuzz)
# Inputs that fail a target are kept in <build>/fuzz-artifacts/<Name>/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$(pwd)"
seconds="${ZM_FUZZ_SECONDS:-30}"
least="${ZM_FUZZ_MIN_EXECUTIONS:-1000}"
build="${ZM_FUZZ_BUILD:-build-fuzz}"
processors="$(nproc 2>/dev/null || echo 2)"
jobs="${ZM_FUZZ_JOBS:-$(( (processors + 1) / 2 ))}"
if [ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ] && [ -z "${ZM_FUZZ_JOBS:-}" ] && [ "$jobs" -gt "$CMAKE_BUILD_PARALLEL_LEVEL" ]; then
    jobs="$CMAKE_BUILD_PARALLEL_LEVEL"
fi
[ "$jobs" -ge 1 ] || jobs=1

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZM_FUZZ=ON -DZM_SANITIZE=ON -DZM_BUILD_TESTS=ON -DZM_BUILD_BENCH=ON \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$processors}"
build="$(cd "$build" && pwd)"

# Every fuzz/<Name>Fuzz.cpp is a target with its seeds in fuzz/corpus/<Name>/ and its
# dictionary, when it has one, in fuzz/<Name>.dict.
targets=()
for source in fuzz/*Fuzz.cpp; do
    targets+=("$(basename "$source" Fuzz.cpp)")
done

work="$(cd "$(mktemp -d)" && pwd)"
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"
rm -rf "$artifacts"

# counted_executions LOG: the inputs a run executed.
counted_executions() {
    local count
    count="$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$1" | tail -n 1)"
    # Without final stats (an early exit) the last status line counts the inputs.
    [ -n "$count" ] || count="$(sed -n 's/^#\([0-9]*\)[[:space:]].*/\1/p' "$1" | tail -n 1)"
    echo "${count:-0}"
}

# scratch_left PID DIR: prints the scratch folders that the target process PID left in
# /dev/shm or in the temporary folder of the work folder DIR, once their remover has
# had a moment.
scratch_left() {
    local pattern="zm-fuzz-*-$1" tries
    for tries in 1 2 3 4 5 6 7 8 9 10; do
        if ! compgen -G "/dev/shm/$pattern" >/dev/null && ! compgen -G "$2/tmp/$pattern" >/dev/null; then
            return 0
        fi
        sleep 0.5
    done
    compgen -G "/dev/shm/$pattern" || true
    compgen -G "$2/tmp/$pattern" || true
}

# alone_and_interrupted NAME DIR: runs the target on its seed files one by one, then
# fuzzes an empty corpus and interrupts it; prints what went wrong, if anything.
alone_and_interrupted() {
    local name="$1" dir="$2" seeds=() pid rc=0 ran tries
    if [ -d "fuzz/corpus/$name" ]; then
        seeds=("$root/fuzz/corpus/$name"/*)
    fi
    # Without file arguments the target would fuzz.
    if [ "${#seeds[@]}" -gt 0 ]; then
        (cd "$dir" && TMPDIR="$dir/tmp" exec "$build/bin/${name}Fuzz" "${seeds[@]}" >"$dir/alone.log" 2>&1) &
        pid=$!
        wait "$pid" || rc=$?
        ran="$(grep -c '^Executed ' "$dir/alone.log" || true)"
        if [ "$rc" -ne 0 ] || [ "$ran" -ne "${#seeds[@]}" ]; then
            echo "seed files one by one: exit $rc, $ran of ${#seeds[@]} run"
        fi
        scratch_left "$pid" "$dir" | sed 's/^/left after the seed files: /'
    fi
    mkdir -p "$dir/empty"
    (cd "$dir" && TMPDIR="$dir/tmp" exec "$build/bin/${name}Fuzz" -max_total_time=120 empty >"$dir/interrupted.log" 2>&1) &
    pid=$!
    for tries in $(seq 240); do
        grep -q 'INITED' "$dir/interrupted.log" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.5
    done
    kill -INT "$pid" 2>/dev/null || true
    # libFuzzer's interrupt handler allocates, and an interrupt that lands inside the
    # allocator can leave it waiting for ever: then a kill ends the process, which
    # must leave nothing behind either.
    for tries in $(seq 20); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.5
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" || true
    scratch_left "$pid" "$dir" | sed 's/^/left after an interrupt: /'
}

# fuzz_one NAME: runs the target and writes "NAME verdict executions coverage features"
# to its result file.
fuzz_one() {
    local name="$1" dir="$work/$1" options=() rc=0 executions coverage features verdict=ok problems
    mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
    problems="$(alone_and_interrupted "$name" "$dir")"
    if [ -d "fuzz/corpus/$name" ]; then
        cp -r "fuzz/corpus/$name/." "$dir/corpus/"
    fi
    if [ -f "fuzz/$name.dict" ]; then
        options+=("-dict=$root/fuzz/$name.dict")
    fi
    # The corpus is named relative to the work folder, so that a target that leaves the
    # process in another folder loses its seeds and fails below, as it would for anyone
    # who runs it on a relative corpus.
    run_target() {
        (cd "$dir" && TMPDIR="$dir/tmp" "$build/bin/${name}Fuzz" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
            -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "${options[@]}" "$@" corpus >>"$dir/log" 2>&1)
    }
    run_target -max_total_time="$seconds" || rc=$?
    executions="$(counted_executions "$dir/log")"
    # A target whose inputs are slow (whole sets of files) goes on from its grown corpus
    # until it has executed the least number, within eight times its time.
    if [ "$rc" -eq 0 ] && [ "${executions:-0}" -lt "$least" ]; then
        : >"$dir/log"
        run_target -runs="$((least - executions))" -max_total_time="$((8 * seconds))" || rc=$?
        executions="$(( executions + $(counted_executions "$dir/log") ))"
    fi
    coverage="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' "$dir/log" | tail -n 1)"
    features="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' "$dir/log" | tail -n 1)"
    if [ -n "$problems" ]; then
        verdict="seeds-or-scratch"
        echo "$problems" >>"$dir/log"
    elif [ "$rc" -ne 0 ]; then
        verdict="failed(exit-$rc)"
    elif [ "${executions:-0}" -lt "$least" ]; then
        verdict="too-few-executions"
    elif [ "${coverage:-0}" -eq 0 ]; then
        verdict="no-coverage"
    fi
    echo "$name $verdict ${executions:-0} ${coverage:-0} ${features:-0}" >"$dir/result"
    printf '== %-26s %-20s %9s executions  cov %6s  ft %7s\n' "${name}Fuzz" "$verdict" \
        "${executions:-0}" "${coverage:--}" "${features:--}"
}

echo "Fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at once."
for name in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    fuzz_one "$name" &
done
wait

status=0
echo
printf '%-26s %-20s %12s %8s %9s\n' target result executions coverage features
for name in "${targets[@]}"; do
    dir="$work/$name"
    read -r _ verdict executions coverage features <"$dir/result" ||
        { verdict=no-result; executions=0; coverage=0; features=0; }
    printf '%-26s %-20s %12s %8s %9s\n' "${name}Fuzz" "$verdict" "$executions" "$coverage" "$features"
    [ "$verdict" = ok ] && continue
    status=1
    echo "---- ${name}Fuzz: the end of its log" >&2
    tail -n 60 "$dir/log" >&2
    if compgen -G "$dir/artifacts/*" >/dev/null; then
        mkdir -p "$artifacts/$name"
        cp "$dir/artifacts/"* "$artifacts/$name/"
        echo "---- kept the failing inputs in $artifacts/$name/" >&2
    fi
done
if [ "$status" -ne 0 ]; then
    echo "The fuzz pass FAILED: a target above crashed, reported, timed out, executed fewer than $least inputs, reported no coverage, did not run its seed files one by one or left a scratch folder." >&2
else
    echo "Every fuzz target fuzzed: at least $least executions and coverage each."
fi
exit "$status"
