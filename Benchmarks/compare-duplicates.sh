#!/usr/bin/env bash
# Duplicate search over a large generated tree (about 100,000 files, 3.5 GB; warm cache): Korvane's
# two-stage SHA-256 search beside jdupes and rdfind. All three must report the same sets; the
# script prints the wall-time ratios and the bytes each reads per file against the least Korvane's
# method needs. Usage: compare-duplicates.sh <bench build folder>
set -euo pipefail
export LC_ALL=C
build=${1:?usage: compare-duplicates.sh <bench build folder>}
tool="$build/bin/DuplicateScanBenchmark"
home="$build/cache/duplicate-home"
work="$build/cache/duplicate-compare"
runs=3
mkdir -p "$work"

files=$("$tool" --generate "$home")
documents=$(cd "$home/Documents" && pwd -P)
echo "tree: $documents ($files files, $(du -sh "$documents" | cut -f1))"

# One set a line: paths below Documents, sorted and tab-separated; lines sorted. Each tool's output
# is first turned into "<set id><tab><path>" lines.
join_sets() {
  sort -t$'\t' -k1,1n -k2 |
    awk -F'\t' '$1 != last { if (line != "") print line; line = $2; last = $1; next } { line = line "\t" $2 }
      END { if (line != "") print line }' | sort
}
normalize_jdupes() { # sets of full paths separated by blank lines
  awk -v prefix="$documents/" 'BEGIN { id = 1 } /^$/ { id++; next } { print id "\t" substr($0, length(prefix) + 1) }' "$1" |
    join_sets
}
normalize_rdfind() { # results file: one line per file, sets by id (negative for the later copies)
  awk -v prefix="$documents/" '/^DUPTYPE/ { id = $2 < 0 ? -$2 : $2; name = $0
      for (i = 0; i < 7; i++) sub(/^[^ ]+ /, "", name)
      print id "\t" substr(name, length(prefix) + 1) }' "$1" | join_sets
}

run_korvane() { "$tool" --groups "$home" >"$work/korvane.txt"; }
run_jdupes() { jdupes -r -q "$documents" >"$work/jdupes.raw"; }
run_rdfind() { rdfind -dryrun true -outputname "$work/rdfind.raw" "$documents" >/dev/null; }

best_ns() { # the best wall time of $runs runs, after one run that warms the cache
  "$@"
  local best=0 start end
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    if ((best == 0 || end - start < best)); then best=$((end - start)); fi
  done
  echo "$best"
}
usage() { # bytes read through read calls, and CPU seconds, of the command and its children
  bash -c '"$@" >/dev/null 2>&1
    read -r rchar < <(awk "/^rchar:/ { print \$2 }" /proc/$$/io)
    echo "$rchar $(awk -v hz="$(getconf CLK_TCK)" "{ printf \"%.2f\", (\$16 + \$17) / hz }" /proc/$$/stat)"' _ "$@"
}
ms() { awk -v ns="$1" 'BEGIN { printf "%.0f ms", ns / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
per_file() { awk -v b="$1" -v n="$files" 'BEGIN { printf "%.0f bytes/file", b / n }'; }

korvane_ns=$(best_ns run_korvane)
status=0
if command -v jdupes >/dev/null && command -v rdfind >/dev/null; then
  jdupes_ns=$(best_ns run_jdupes)
  rdfind_ns=$(best_ns run_rdfind)
else
  echo "jdupes or rdfind is not installed (scripts/setup installs them)"
  exit 1
fi

sort "$work/korvane.txt" >"$work/korvane.sets"
normalize_jdupes "$work/jdupes.raw" >"$work/jdupes.sets"
normalize_rdfind "$work/rdfind.raw" >"$work/rdfind.sets"
for other in jdupes rdfind; do
  if cmp -s "$work/korvane.sets" "$work/$other.sets"; then
    echo "sets agree with $other: $(wc -l <"$work/korvane.sets") sets"
  else
    echo "SETS DIFFER from $other: korvane $(wc -l <"$work/korvane.sets"), $other $(wc -l <"$work/$other.sets") (see $work)"
    status=1
  fi
done

echo "korvane $(ms "$korvane_ns"), jdupes $(ms "$jdupes_ns"), rdfind $(ms "$rdfind_ns")"
echo "jdupes / korvane = $(ratio "$jdupes_ns" "$korvane_ns"), rdfind / korvane = $(ratio "$rdfind_ns" "$korvane_ns")"

"$tool" --groups "$home" --figures >/dev/null 2>"$work/korvane.stats"
read -r _ korvane_read least floor < <(sed -E 's/[a-z]+=//g' "$work/korvane.stats")
read -r _ korvane_cpu < <(usage "$tool" --groups "$home")
read -r jdupes_read jdupes_cpu < <(usage jdupes -r -q "$documents")
read -r rdfind_read rdfind_cpu < <(usage rdfind -dryrun true -outputname "$work/rdfind.raw" "$documents")
echo "bytes read: korvane $korvane_read ($(per_file "$korvane_read")), the method's least $least ($(per_file "$least")),"
echo "  any method's floor (every duplicated file once) $floor ($(per_file "$floor"))"
echo "  jdupes $jdupes_read ($(per_file "$jdupes_read")), rdfind $rdfind_read ($(per_file "$rdfind_read"))"
echo "  korvane / least = $(ratio "$korvane_read" "$least"), jdupes / korvane = $(ratio "$jdupes_read" "$korvane_read"), rdfind / korvane = $(ratio "$rdfind_read" "$korvane_read")"
echo "CPU time (all threads): korvane ${korvane_cpu} s, jdupes ${jdupes_cpu} s, rdfind ${rdfind_cpu} s"
exit $status
