#!/usr/bin/env bash
# Checks that no file under src/ includes a header of a layer its own layer may not include.
# The rule is the layer table at the top of docs/ARCHITECTURE.md (folder, library, may include,
# single headers allowed besides): the table is the one place it is written, this script reads
# it. Exits 1 and names each include that crosses the table.
set -euo pipefail
cd "$(dirname "$0")/.."
map=docs/ARCHITECTURE.md

git ls-files 'src/*/*' | grep -E '\.(h|cc|inc)$' | grep -v '^src/main\.cc$' |
  xargs grep -H -n -E '^#include "[a-z_/]+\.(h|inc)"' /dev/null |
  awk -v map="$map" '
    # The layer of a path below src/: the longest folder of the table that holds it.
    function layer_of(path,   f, best) {
      best = ""
      for (f in may) if (index(path, f "/") == 1 && length(f) > length(best)) best = f
      return best
    }
    BEGIN {
      # Rows of the first table whose first cell is a `src/...` folder.
      while ((getline row < map) > 0) {
        if (row !~ /^\| `src\//) { if (rows) break; continue }
        split(row, cell, "|")
        folder = cell[2]; gsub(/[ `]/, "", folder); sub(/^src\//, "", folder); sub(/\/$/, "", folder)
        layers = cell[4]; gsub(/[ `]/, "", layers)
        headers = cell[5]; gsub(/[ `]/, "", headers)
        may[folder] = "," folder "," layers ","
        also[folder] = "," headers ","
        rows++
      }
      if (!rows) { print "check-includes: no layer table found in " map > "/dev/stderr"; exit 2 }
    }
    {
      # file:line:#include "header"
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
      header = rest; sub(/^[0-9]+:#include "/, "", header); sub(/"$/, "", header)
      own = layer_of(substr(file, 5))
      if (own == "") { print file ": its folder is not in the layer table of " map; bad = 1; next }
      target = layer_of(header)
      if (target == "" || index(may[own], "," target ",") || index(also[own], "," header ",")) next
      print file ":" line ": includes " header ", but " own "/ may not include " target "/ (" map ")"
      bad = 1
    }
    END {
      if (!rows) exit 2
      if (!bad) print "check-includes: every include keeps to the layer table"
      exit bad
    }'
