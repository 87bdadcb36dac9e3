#!/usr/bin/env bash
# Installs the packages, then builds and runs every test three ways:
#   1. Release build, all tests (GUI tests under Xvfb);
#   2. AddressSanitizer + UndefinedBehaviorSanitizer build, all tests again;
#   3. ThreadSanitizer build of the headless layers, the tests of threaded code again;
#   4. libFuzzer build (clang), each fuzz target for a short fixed time.
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-15}

echo "== Release build and tests"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs"
(cd build/release && ctest --output-on-failure -j "$jobs")

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build and tests"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_SANITIZE=ON
cmake --build build/asan -j "$jobs"
(cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j "$jobs")

echo "== ThreadSanitizer build and the tests of threaded code"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_TSAN=ON -DVIEWER_GUI=OFF
threaded="base_tests|base_http_tests|online_tests|online_image_tests|online_url_tests|watch_tests|core_search_tests|core_view_tests|core_stats_tests|core_export_tests|core_node_text_tests|core_provider_tests|online_service_tests"
cmake --build build/tsan -j "$jobs" --target $(echo "$threaded" | tr '|' ' ')
(cd build/tsan && ctest --output-on-failure -j "$jobs" -R "^(${threaded})\$")

echo "== Fuzz targets, ${fuzz_seconds}s each"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_FUZZ=ON -DVIEWER_GUI=OFF \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
cmake --build build/fuzz -j "$jobs" --target fuzz_all
shopt -s nullglob
targets=(build/fuzz/tests/fuzz/fuzz_*)
for target in "${targets[@]}"; do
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
    exit 1
  fi
  tail -n 3 "$work/log"
  rm -rf "$work"
done
echo "fuzzed ${#targets[@]} targets"
