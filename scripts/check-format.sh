#!/usr/bin/env bash
# Checks the layout of every line of C++ changed since .clang-format came in: each must be as
# clang-format writes it. Lines older than that keep their layout until someone changes them, so
# the check never asks for a sweeping reformat. Exits 1 and prints the layout it wants.
set -euo pipefail
cd "$(dirname "$0")/.."
base=$(git log --diff-filter=A --format=%H -1 -- .clang-format 2>/dev/null || true)
if [ -z "$base" ]; then
  echo "check-format: the commit that added .clang-format is not in this clone: nothing to compare"
  exit 0
fi
out=$(git clang-format-14 --binary clang-format-14 --diff --extensions cc,h,inc "$base" -- \
  src tests bench)
case "$out" in
  "" | "no modified files to format"* | "clang-format did not modify any files"*)
    echo "check-format: every changed line is laid out as clang-format writes it"
    ;;
  *)
    echo "$out"
    echo "check-format: the lines above are not laid out as clang-format writes them" \
      "(git clang-format-14 $base)"
    exit 1
    ;;
esac
