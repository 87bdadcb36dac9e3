#!/usr/bin/env bash
# Checks that no file under src/ includes a header of a layer its own layer may not include.
# The rule is the layer table at the top of docs/ARCHITECTURE.md (folder, library, may include,
# single headers allowed besides): the table is the one place it is written, this script reads
# it. Exits 1 and names each include that crosses the table.
#
# Every source file below src/'s folders is read, whether git tracks it yet or not, and every
# form of include in it: blanks before and after the '#' (or its digraph "%:"), include_next and
# import, a directive continued with a backslash, comments inside it. An include is judged by the
# file the compiler would take: a quoted one beside the including file first, else below src/
# (the one include folder of ours); one in angle brackets below src/ only, so <app/main_form.h>
# counts as "app/main_form.h" does. Refused whatever the layers: ".." in an include and an
# absolute path (each hides the layer it reaches), and an include named by a macro, which no
# script can follow.
#
# Usage: check-includes.sh [TREE]   TREE is the tree to check (src/ and docs/ARCHITECTURE.md
# inside it); the repository by default.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
map=docs/ARCHITECTURE.md
[[ -f $map ]] || { echo "check-includes: no $map in $(pwd)" >&2; exit 2; }
[[ -d src ]] || { echo "check-includes: no src/ in $(pwd)" >&2; exit 2; }

files=$(mktemp)
trap 'rm -f "$files"' EXIT
# Every file below src/ (the includes resolve against them), one a line.
find src -type f -print | LC_ALL=C sort >"$files"

LC_ALL=C awk -v map="$map" -v files="$files" '
  # The layer of a path below src/: the longest folder of the table that holds it.
  function layer_of(path,   f, best) {
    best = ""
    for (f in may) if (index(path, f "/") == 1 && length(f) > length(best)) best = f
    return best
  }
  # `path` without empty and "." components; "" when a component is "..".
  function normal(path,   n, part, i, out) {
    n = split(path, part, "/")
    out = ""
    for (i = 1; i <= n; i++) {
      if (part[i] == "" || part[i] == ".") continue
      if (part[i] == "..") return ""
      out = out == "" ? part[i] : out "/" part[i]
    }
    return out
  }
  function fail(message) { print message; bad = 1 }
  # One directive that begins with an include keyword, its comments already blanked.
  function check(file, line, text,   own, rest, open, closing, header, name, folder, target, where) {
    where = file ":" line ": "
    rest = text
    sub(/^[ \t]*(#|%:)[ \t]*(include_next|include|import)/, "", rest)
    sub(/^[ \t]+/, "", rest)
    open = substr(rest, 1, 1)
    closing = open == "\"" ? "\"" : open == "<" ? ">" : ""
    if (closing == "" || index(substr(rest, 2), closing) == 0) {
      fail(where "an include this check cannot follow (a macro or a malformed name): " text)
      return
    }
    header = substr(rest, 2, index(substr(rest, 2), closing) - 1)
    name = normal(header)
    if (substr(header, 1, 1) == "/" || name == "") {
      fail(where "includes " open header closing ", which climbs out of its folder or names an " \
           "absolute path: name the header from src/ (" map ")")
      return
    }
    own = layer_of(substr(file, 5))
    folder = substr(file, 5); sub(/[^\/]*$/, "", folder)
    if (open == "\"" && (("src/" folder name) in exists)) {
      target = folder name
    } else if (open == "\"" || (("src/" name) in exists)) {
      target = name
    } else {
      return  # a system header
    }
    if (own == "") { fail(file ": its folder is not in the layer table of " map); return }
    if (layer_of(target) == "" || index(may[own], "," layer_of(target) ",") ||
        index(also[own], "," target ",")) return
    fail(where "includes " target ", but " own "/ may not include " layer_of(target) "/ (" map ")")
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

    while ((getline path < files) > 0) {
      exists[path] = 1
      # The sources of the layers; a file right in src/ (the program'"'"'s main) is in none.
      if (path ~ /^src\/[^\/]+\/.*\.(h|hh|hpp|hxx|inc|ipp|tcc|c|cc|cpp|cxx)$/) sources[++count] = path
    }
    for (i = 1; i <= count; i++) {
      file = sources[i]
      number = 0
      while ((getline text < file) > 0) {
        start = ++number
        # A backslash at the end continues the line.
        while (text ~ /\\$/ && (getline more < file) > 0) {
          number++
          text = substr(text, 1, length(text) - 1) more
        }
        if (text !~ /^[ \t]*(#|%:)/) continue
        # Comments inside the directive: /* ... */ on its line, and a /* left open.
        gsub(/\/\*([^*]|\*+[^*\/])*\*+\//, " ", text)
        sub(/\/\*.*$/, "", text)
        if (text ~ /^[ \t]*(#|%:)[ \t]*(include_next|include|import)([ \t"<]|$)/)
          check(file, start, text)
      }
      close(file)
    }
    if (!bad) print "check-includes: every include keeps to the layer table"
    exit bad
  }'
