#!/usr/bin/env bash
# Installs the packages, checks that includes keep to the layer table and that changed lines are
# laid out as clang-format writes them, then builds and runs every test four ways:
#   1. Release build, all tests (GUI tests under Xvfb);
#   2. AddressSanitizer + UndefinedBehaviorSanitizer build, all tests again;
#   3. ThreadSanitizer build of the headless layers, the tests of threaded code again;
#   4. libFuzzer build (clang), each fuzz target for a short fixed time.
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-includes.sh
bash scripts/check-format.sh
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-15}

echo "== Release build and tests"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs"
(cd build/release && ctest --output-on-failure -j "$jobs")

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build and tests"
# -O1, as the sanitizer's own documentation advises: a fifth less build time on two cores, and
# still fast enough for the large-file tests. The sanitizer builds keep line tables only (-g1):
# reports still name file and line, and a test file compiles in about a quarter less time.
sanitizer_flags="-O1 -g1 -DNDEBUG"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_SANITIZE=ON \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$sanitizer_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_flags"
cmake --build build/asan -j "$jobs"
(cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j "$jobs")

echo "== ThreadSanitizer build and the tests of threaded code"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_TSAN=ON -DVIEWER_GUI=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$sanitizer_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_flags"
threaded="base_tests|base_http_tests|online_tests|online_image_tests|online_url_tests|watch_tests|core_search_tests|core_view_tests|core_stats_tests|core_export_tests|core_node_text_tests|core_provider_tests|online_service_tests|service_server_tests"
cmake --build build/tsan -j "$jobs" --target $(echo "$threaded" | tr '|' ' ')
(cd build/tsan && ctest --output-on-failure -j "$jobs" -R "^(${threaded})\$")

echo "== Fuzz targets, ${fuzz_seconds}s each"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_FUZZ=ON -DVIEWER_GUI=OFF \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build build/fuzz -j "$jobs" --target fuzz_all
shopt -s nullglob
targets=(build/fuzz/tests/fuzz/fuzz_*)
# One target on each core at a time: each runs for a fixed time on one thread.
fuzz_one() {
  local target=$1 name corpus work
  shopt -s nullglob
  name=$(basename "$target")
  corpus="tests/fuzz/corpus/$name"
  work=$(mktemp -d)
  mkdir "$work/corpus" "$work/found"
  [ -d "$corpus" ] && cp -r "$corpus/." "$work/corpus/"
  echo "-- $name"
  # A finding prints its report and the input that caused it, so it can be replayed from the log.
  if ! "$target" -max_total_time="$fuzz_seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=0 -artifact_prefix="$work/found/" "$work/corpus" >"$work/log" 2>&1; then
    tail -n 80 "$work/log"
    for input in "$work"/found/*; do
      echo "input $(basename "$input") (base64):"
      base64 "$input"
    done
    rm -rf "$work"
    return 1
  fi
  tail -n 3 "$work/log"
  rm -rf "$work"
}
export -f fuzz_one
export fuzz_seconds
reports=$(mktemp -d)
status=0
printf '%s\n' "${targets[@]}" |
  xargs -P "$jobs" -I{} bash -c 'fuzz_one "$1" >"$2/$(basename "$1").log" 2>&1' _ {} "$reports" ||
  status=1
cat "$reports"/*.log
rm -rf "$reports"
[ "$status" -eq 0 ] || exit 1
echo "fuzzed ${#targets[@]} targets"
