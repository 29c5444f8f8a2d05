#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: first the release build,
# then the sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer), then the
# fuzz pass, which builds the whole tree with clang and runs every fuzz target for a
# bounded time (fuzz/run-fuzzers.sh). ZM_SKIP_SANITIZE=1 skips the second pass,
# ZM_SKIP_FUZZ=1 the third. No pass touches the machine's shared install folder
# (zm_guard_unnamed_shared_folder).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
zm_install_missing
zm_guard_unnamed_shared_folder

zm_build "$ZM_ROOT/build" -DCMAKE_BUILD_TYPE=Release -DZM_BUILD_TESTS=ON -DZM_BUILD_BENCH=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
ctest --test-dir "$ZM_ROOT/build" -j "$ZM_JOBS" --output-on-failure
zm_check_unnamed_shared_folder

if [ "${ZM_SKIP_SANITIZE:-0}" != "1" ]; then
  zm_build "$ZM_ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug -DZM_SANITIZE=ON -DZM_BUILD_TESTS=ON -DZM_BUILD_BENCH=OFF
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$ZM_ROOT/build-asan" -j "$ZM_JOBS" --output-on-failure
  zm_check_unnamed_shared_folder
fi
if [ "${ZM_SKIP_FUZZ:-0}" != "1" ]; then
  ZM_FUZZ_BUILD="$ZM_ROOT/build-fuzz" "$ZM_ROOT/fuzz/run-fuzzers.sh"
  zm_check_unnamed_shared_folder
fi
echo "All tests passed."
