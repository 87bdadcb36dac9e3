#!/usr/bin/env bash
# The include check against a small tree of its own: the layer table of docs/ARCHITECTURE.md, a
# few headers, and one source file per case, written after the tree's last commit so that git
# does not track them yet. Each offending form must be named by the check, which then fails; the
# sound ones must pass.
# Usage: check_includes_test.sh REPOSITORY
set -uo pipefail
repository=$1
check=$repository/scripts/check-includes.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

mkdir -p "$tree/docs" "$tree/src/app/model" "$tree/src/base/core" "$tree/src/core"
cp "$repository/docs/ARCHITECTURE.md" "$tree/docs/"
touch "$tree/src/app/main_form.h" "$tree/src/app/model/po_file.h" "$tree/src/base/url.h" \
  "$tree/src/base/core/thing.h" "$tree/src/core/json_reader.h" "$tree/src/core/tree_color.h"
git -C "$tree" init -q
git -C "$tree" add -A
git -C "$tree" -c user.name=test -c user.email=test@example.invalid commit -q -m tree

failures=0
offending=()
sound=()
# refused NAME TEXT / passes NAME TEXT: src/NAME holding TEXT (a printf format).
refused() { printf "$2" >"$tree/src/$1" && offending+=("$1"); }
passes() { printf "$2" >"$tree/src/$1" && sound+=("$1"); }

# Each form of an include that crosses the table.
refused core/quoted.cc '#include "app/main_form.h"\n'
refused core/blanks.cc '#  include "app/main_form.h"\n'
refused core/indented.cc '  # include\t"app/main_form.h"\n'
refused core/angle.cc '#include <string>\n#include <app/main_form.h>\n'
refused core/next.h '#include_next "app/main_form.h"\n'
refused core/import.h '#import "app/main_form.h"\n'
refused core/digraph.cc '%%:include "app/main_form.h"\n'
refused core/continued.cc '#include \\\n  "app/main_form.h"\n'
refused core/commented.cc '#/* a */include /* b */ "app/main_form.h" // c\n'
refused core/dotted.cc '#include "./../app/main_form.h"\n'
# A path that climbs out of its folder or starts at the root, whatever it reaches.
refused core/up.cc '#include "../app/main_form.h"\n'
refused core/up_same_layer.cc '#include "../core/json_reader.h"\n'
refused core/up_inside.cc '#include "base/../core/json_reader.h"\n'
refused core/up_angle.cc '#include <../src/core/json_reader.h>\n'
refused core/absolute.cc "#include \"$tree/src/base/url.h\"\n"
# A name the check cannot follow.
refused core/macro.cc '#define HEADER "base/url.h"\n#include HEADER\n'
refused core/unclosed.cc '#include "base/url.h\n'

# Sound includes: the own layer, an allowed one, a single header allowed besides, system headers,
# names beside the file, and directives that are no includes. A quoted include resolves beside
# its file first: "model/po_file.h" from app/ is app/model/, "core/thing.h" from base/ is
# base/core/ when that folder holds it.
passes core/sound.cc '#include "core/json_reader.h"\n#include "base/url.h"\n#include <vector>\n'
passes core/beside_name.cc '#include "json_reader.h"\n#include "./json_reader.h"\n'
passes app/model/single.cc '#include "core/tree_color.h"\n#include "base/url.h"\n'
passes app/beside.cc '#include "model/po_file.h"\n'
passes base/beside.cc '#include "core/thing.h"\n'
passes core/not_includes.cc '#define INCLUDE_ME 1\n#pragma once\n// #include "app/main_form.h"\n'

# With them all: each offending file is named, no sound one is.
output=$(bash "$check" "$tree" 2>&1)
status=$?
if [[ $status -ne 1 ]]; then
  echo "FAIL: the check exits $status with offending files, wanted 1"
  failures=$((failures + 1))
fi
for name in "${offending[@]}"; do
  if [[ $output != *"src/$name:"* ]]; then
    echo "FAIL: src/$name ($(printf '%q' "$(cat "$tree/src/$name")")) is not refused"
    failures=$((failures + 1))
  fi
done
for name in "${sound[@]}"; do
  if [[ $output == *"src/$name:"* ]]; then
    echo "FAIL: src/$name ($(printf '%q' "$(cat "$tree/src/$name")")) is refused"
    failures=$((failures + 1))
  fi
done
[[ $failures -eq 0 ]] || echo "$output"

# Without the offending files the tree passes.
for name in "${offending[@]}"; do rm "$tree/src/$name"; done
if ! output=$(bash "$check" "$tree" 2>&1); then
  echo "FAIL: the sound includes do not pass"
  echo "$output"
  failures=$((failures + 1))
fi

# The tree's own sources pass.
if ! bash "$check" "$repository" >/dev/null; then
  echo "FAIL: the repository's own includes"
  failures=$((failures + 1))
fi

if [[ $failures -ne 0 ]]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "every case passed"
