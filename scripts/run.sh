#!/usr/bin/env bash
# Installs the packages, builds the viewer in Release and opens it on the bundled sample.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release
exec build/release/src/viewer "$PWD/resources/samples/sample.json" "$@"
