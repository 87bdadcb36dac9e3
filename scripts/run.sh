#!/usr/bin/env bash
# Installs the packages, builds the viewer in Release and opens it on the bundled sample.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release
if [ -x build/release/src/app/viewer ]; then
  exec build/release/src/app/viewer "$PWD/resources/samples/sample.json" "$@"
fi
echo "Built the libraries, tests and viewer-bench; the viewer window is not there yet."
