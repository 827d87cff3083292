#!/usr/bin/env bash
# Duplicate search over two large generated trees (warm cache): the mixed one (about 100,000 files,
# 3.5 GB) and one of small files (100,000 files, 80 % under 4 KiB, 4 GB). Korvane's search beside
# jdupes and rdfind, run in turn, three rounds; medians. All three must report the same sets; the
# script prints the wall-time ratios beside the goal, the bytes each reads per file against the
# least the two-stage method needs, and Korvane's CPU time beside its goal: 1.5 times the SHA-256
# cost (measured here with openssl) of those bytes, and the share of it that the walk and opening the
# compared files take before any byte is read. Usage: compare-duplicates.sh <bench build folder>
set -euo pipefail
export LC_ALL=C
build=${1:?usage: compare-duplicates.sh <bench build folder>}
tool="$build/bin/DuplicateScanBenchmark"
runs=3
goal_ratio=2.5
goal_cpu=1.5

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

wall_ns() { local start end; start=$(date +%s%N); "$@"; end=$(date +%s%N); echo $((end - start)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
usage() { # bytes read through read calls, and CPU seconds, of the command and its children
  bash -c '"$@" >/dev/null 2>&1
    read -r rchar < <(awk "/^rchar:/ { print \$2 }" /proc/$$/io)
    echo "$rchar $(awk -v hz="$(getconf CLK_TCK)" "{ printf \"%.2f\", (\$16 + \$17) / hz }" /proc/$$/stat)"' _ "$@"
}
ms() { awk -v ns="$1" 'BEGIN { printf "%.0f ms", ns / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
per_file() { awk -v b="$1" -v n="$files" 'BEGIN { printf "%.0f bytes/file", b / n }'; }
verdict() { awk -v v="$1" -v goal="$2" -v dir="$3" 'BEGIN { ok = dir == "min" ? v >= goal : v <= goal; print ok ? "met" : "NOT MET" }'; }
# SHA-256 bytes per second of one core, from openssl's own measurement over 64 KiB blocks.
sha_rate=$(openssl speed -seconds 1 -bytes 65536 -evp sha256 2>/dev/null | awk '/^sha256/ { sub(/k$/, "", $2); print $2 * 1000 }')

cache=$("$build/bin/BenchmarkCacheFolder")

compare_tree() { # compare_tree <name> <generate argument>
  home="$cache/$1"
  work="$cache/$1-compare"
  mkdir -p "$work"
  files=$("$tool" --generate "$home" $2)
  documents=$(cd "$home/Documents" && pwd -P)
  echo "-- tree: $documents ($files files, $(du -sh "$documents" | cut -f1)); load average $(cut -d' ' -f1-3 /proc/loadavg)"
  run_korvane; run_jdupes; run_rdfind # warms the cache
  local k=() j=() r=()
  for ((i = 0; i < runs; i++)); do
    k+=("$(wall_ns run_korvane)"); j+=("$(wall_ns run_jdupes)"); r+=("$(wall_ns run_rdfind)")
  done
  local korvane_ns jdupes_ns rdfind_ns status=0
  korvane_ns=$(printf '%s\n' "${k[@]}" | median)
  jdupes_ns=$(printf '%s\n' "${j[@]}" | median)
  rdfind_ns=$(printf '%s\n' "${r[@]}" | median)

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

  local speedup
  speedup=$(ratio "$jdupes_ns" "$korvane_ns")
  echo "median of $runs: korvane $(ms "$korvane_ns"), jdupes $(ms "$jdupes_ns"), rdfind $(ms "$rdfind_ns")"
  echo "jdupes / korvane = $speedup (goal at least $goal_ratio: $(verdict "$speedup" "$goal_ratio" min)), rdfind / korvane = $(ratio "$rdfind_ns" "$korvane_ns")"

  local korvane_read least floor korvane_cpu jdupes_read jdupes_cpu rdfind_read rdfind_cpu hash_s cpu_ratio cpu
  "$tool" --groups "$home" --figures >/dev/null 2>"$work/korvane.stats"
  read -r _ korvane_read least floor < <(sed -E 's/[a-z]+=//g' "$work/korvane.stats")
  # CPU time, like wall time, is the median of the rounds: one reading varies by a tenth here.
  local kc=() jc=() rc=()
  for ((i = 0; i < runs; i++)); do
    read -r _ cpu < <(usage "$tool" --groups "$home"); kc+=("$cpu")
    read -r jdupes_read cpu < <(usage jdupes -r -q "$documents"); jc+=("$cpu")
    read -r rdfind_read cpu < <(usage rdfind -dryrun true -outputname "$work/rdfind.raw" "$documents"); rc+=("$cpu")
  done
  korvane_cpu=$(printf '%s\n' "${kc[@]}" | median)
  jdupes_cpu=$(printf '%s\n' "${jc[@]}" | median)
  rdfind_cpu=$(printf '%s\n' "${rc[@]}" | median)
  echo "bytes read: korvane $korvane_read ($(per_file "$korvane_read")), the two-stage method's least $least ($(per_file "$least")),"
  echo "  any method's floor (every duplicated file once) $floor ($(per_file "$floor"))"
  echo "  jdupes $jdupes_read ($(per_file "$jdupes_read")), rdfind $rdfind_read ($(per_file "$rdfind_read"))"
  echo "  korvane / least = $(ratio "$korvane_read" "$least"), jdupes / korvane = $(ratio "$jdupes_read" "$korvane_read"), rdfind / korvane = $(ratio "$rdfind_read" "$korvane_read")"
  hash_s=$(awk -v b="$least" -v rate="$sha_rate" 'BEGIN { printf "%.2f", b / rate }')
  cpu_ratio=$(ratio "$korvane_cpu" "$hash_s")
  echo "CPU time (all threads), median of $runs: korvane ${korvane_cpu} s, jdupes ${jdupes_cpu} s, rdfind ${rdfind_cpu} s"
  echo "korvane CPU / SHA-256 of the least bytes (${hash_s} s) = $cpu_ratio (goal at most $goal_cpu: $(verdict "$cpu_ratio" "$goal_cpu" max))"
  # What this machine charges per file before any byte is read, whatever the method: the walk, and
  # opening, checking and closing each file that shares its length with another.
  local fc=() floor_cpu
  for ((i = 0; i < runs; i++)); do fc+=("$("$tool" --floor "$home")"); done
  floor_cpu=$(printf '%s\n' "${fc[@]}" | median)
  echo "  of which the walk and opening each compared file once, reading nothing: $(awk -v v="$floor_cpu" 'BEGIN { printf "%.2f", v }') s" \
    "= $(ratio "$floor_cpu" "$hash_s") of that SHA-256 cost"
  return $status
}

status=0
compare_tree duplicate-home "" || status=1
compare_tree duplicate-small-home small || status=1
exit $status
