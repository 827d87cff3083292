#!/usr/bin/env bash
# Duplicate search beside jdupes and rdfind on generated trees (warm cache): the mixed tree (100,040
# files, 4.0 GB), the tree of small files (100,001 files, 80 % under 4 KiB, 4.0 GB) and the tree of
# many candidates (100,000 files, 98 % of them sharing their length with another, 27,700 sets, 1.4
# GB) in three rounds of Korvane and jdupes each, with rdfind in the first round, and the library of
# a million files (4 GB on disk, most lengths a file's own) in one round beside jdupes alone (rdfind
# takes 40 s there). Rounds are taken in turn, each round starting with another program; a run that
# read from the disk (another process dropped the cache) is run once more, and each tree is searched
# once, unmeasured, before its rounds. All programs must report the same sets. For each tree the
# script prints the medians of wall time, CPU time and peak memory (maximum resident set size, as
# `/usr/bin/time -v` reports it) and their ratios beside the goals: at least 2.5 times jdupes' speed,
# at most twice its memory. For each tree also the memory Korvane holds per candidate file (one that
# shares its length with another, which the comparison holds) above its own, the search of an empty
# folder, and above the search of a folder holding one pair of copies, which brings in what
# comparing any file takes (the hashing library's code, the threads' buffers); on the tree of many
# candidates beside its goal, at most 250 bytes above its own. For the mixed tree and the tree of
# small files also the bytes each reads per file against the least the two-stage method needs, and
# Korvane's CPU time beside its goal, 1.5 times the SHA-256 cost (measured here with openssl) of
# those bytes, with the share the walk and opening the compared files take before any byte is read.
# A default run took 3.3 minutes at load average 10 to 16, making the mixed tree and the library on
# the way (earlier, without the tree of many candidates: 4 minutes at load average 10 to 20, 7 at 35
# to 40, one more the first time); KORVANE_DUPLICATE_ROUNDS changes the rounds of the smaller trees.
# Usage: compare-duplicates.sh <bench build folder>
set -euo pipefail
export LC_ALL=C
source "$(dirname "$0")/../scripts/figures.sh"
source "$(dirname "$0")/disk-reads.sh"
build=${1:?usage: compare-duplicates.sh <bench build folder>}
tool="$build/bin/DuplicateScanBenchmark"
rounds=${KORVANE_DUPLICATE_ROUNDS:-3}
goal_ratio=2.5
goal_memory=2
goal_cpu=1.5
goal_candidate_bytes=250

# One set a line: paths below Documents, sorted and tab-separated; lines sorted.
normalize_jdupes() { jdupes_sets "$1" "$documents"; }
normalize_rdfind() { rdfind_sets "$1" "$documents"; }

# One run of a program on the current tree, its standard output in $work/<program>.out; prints
# "wall user system peak-KB chars-read disk-read-bytes". (A program's status is not judged here:
# the sets it printed are.)
measure_once() {
  local command
  case $1 in
    korvane) command=("$tool" --groups "$home") ;;
    jdupes) command=(jdupes -r -q "$documents") ;;
    rdfind) command=(rdfind -dryrun true -outputname "$work/rdfind.raw" "$documents") ;;
  esac
  counting_reads "$work/$1.io" /usr/bin/time -f "%e %U %S %M" -o "$work/$1.time" "${command[@]}" \
    >"$work/$1.out" 2>/dev/null || true
  echo "$(<"$work/$1.time") $(read_counts "$work/$1.io")"
}

# A run that read from the disk (more than 1 MB) is taken again, once it has warmed the cache.
measure() {
  local line tries=0
  line=$(measure_once "$1")
  while [ "$(read_from_disk "$line")" = 1 ] && [ $tries -lt 1 ]; do
    tries=$((tries + 1)); reruns=$((reruns + 1))
    line=$(measure_once "$1")
  done
  echo "$line"
}

# The peaks are maximum resident set sizes as /usr/bin/time reports them: in KiB.
mb() { scaled "$(($1 * 1024))" 1000000 0 " MB"; }
per_file() { scaled "$1" "$files" 0 " bytes/file"; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
# SHA-256 bytes per second of one core, from openssl's own measurement over 64 KiB blocks.
sha_rate=$(openssl speed -seconds 1 -bytes 65536 -evp sha256 2>/dev/null | sha256_rate)

cache=$("$build/bin/BenchmarkCacheFolder")
# The program's own memory, the median of three runs: the same search of an empty folder, and of
# the folders of the generated trees holding one pair of copies.
peak_kb() { # peak_kb <home>
  for _ in 1 2 3; do /usr/bin/time -f "%M" "$tool" --groups "$1" 2>&1 >/dev/null | tail -1; done | median
}
empty="$cache/duplicate-empty-home"
mkdir -p "$empty/Documents"
empty_kb=$(peak_kb "$empty")
pair="$cache/duplicate-pair-home"
if [ ! -f "$pair/Documents/g1/copy.bin" ]; then
  for ((f = 0; f < 120; f++)); do mkdir -p "$pair/Documents/g$f/nested"; done
  head -c 5000 /dev/urandom >"$pair/Documents/g0/original.bin"
  cp "$pair/Documents/g0/original.bin" "$pair/Documents/g1/copy.bin"
fi
pair_kb=$(peak_kb "$pair")

compare_sets() { # compare_sets <programs...>: 1 when one of them found other sets than korvane
  local status=0
  sort "$work/korvane.out" >"$work/korvane.sets"
  for other in "$@"; do
    "normalize_$other" "$work/$other.raw" >"$work/$other.sets"
    if cmp -s "$work/korvane.sets" "$work/$other.sets"; then
      echo "sets agree with $other: $(wc -l <"$work/korvane.sets") sets"
    else
      echo "$label: SETS DISAGREE with $other: korvane $(wc -l <"$work/korvane.sets"), $other $(wc -l <"$work/$other.sets") (see $work)"
      status=1
    fi
  done
  return $status
}

# compare_tree <label> <name> <generate argument> <rounds> <programs...>: the first program is
# korvane.
compare_tree() {
  local label=$1 name=$2 shape=$3 count=$4
  shift 4
  local programs=("$@")
  home="$cache/$name"
  work="$cache/$name-compare"
  mkdir -p "$work"
  files=$("$tool" --generate "$home" ${shape:+"$shape"})
  label="$label tree ($files files)"
  documents=$(cd "$home/Documents" && pwd -P)
  reruns=0
  echo "-- tree: $documents ($files files, $(du -sh "$documents" | cut -f1) on disk); load average $(load)"
  local p i
  for p in "${programs[@]}"; do : >"$work/$p.runs"; done
  # A run of the first program, not measured, fills the cache for every program. The check for runs
  # that read from the disk does not see all of a cold cache: the library's files are mostly holes,
  # whose pages are made in memory without reading the disk, at a cost that fell on whichever
  # program came first.
  measure_once "${programs[0]}" >/dev/null
  # Round i starts with program i (modulo their number), so that none always runs first; rdfind,
  # compared for its sets, runs in the first round only.
  for ((i = 0; i < count; i++)); do
    local n=${#programs[@]} k
    for ((k = 0; k < n; k++)); do
      p=${programs[$(((i + k) % n))]}
      [[ $p == rdfind && -s $work/rdfind.runs ]] && continue
      measure "$p" >>"$work/$p.runs"
    done
  done
  [ -f "$work/jdupes.out" ] && mv "$work/jdupes.out" "$work/jdupes.raw"
  local status=0
  compare_sets "${programs[@]:1}" || status=1

  declare -A wall cpu peak
  for p in "${programs[@]}"; do
    wall[$p]=$(column_of 1 "$work/$p.runs" | median)
    cpu[$p]=$(sum_of_columns 2 3 "$work/$p.runs" | median)
    peak[$p]=$(column_of 4 "$work/$p.runs" | median)
  done
  local line="" memory_line="" cpu_line=""
  for p in "${programs[@]}"; do
    local once=""
    [[ $p == rdfind ]] && once=" (one run)"
    line+="${line:+, }$p ${wall[$p]} s$once"
    memory_line+="${memory_line:+, }$p $(mb "${peak[$p]}")$once"
    cpu_line+="${cpu_line:+, }$p ${cpu[$p]} s$once"
  done
  local speedup memory
  speedup=$(ratio "${wall[jdupes]}" "${wall[korvane]}")
  memory=$(ratio "${peak[korvane]}" "${peak[jdupes]}")
  echo "wall time, median of $count: $line"
  echo "$label: jdupes / korvane = $speedup (goal at least $goal_ratio: $(verdict "$speedup" "$goal_ratio" min))$(
    [ -n "${wall[rdfind]:-}" ] && echo ", rdfind / korvane = $(ratio "${wall[rdfind]}" "${wall[korvane]}")")"
  echo "peak memory (maximum resident set size), median of $count: $memory_line"
  echo "$label: peak memory korvane / jdupes = $memory (goal at most $goal_memory: $(verdict "$memory" "$goal_memory" max));" \
    "korvane holds $(per_file $(((peak[korvane] - empty_kb) * 1024))) walked beyond its own $(mb "$empty_kb")"
  candidate_lines "${peak[korvane]}"
  echo "CPU time (all threads), median of $count: $cpu_line"
  echo "load average after the rounds: $(load); runs taken again after reading from the disk: $reruns"
  echo "$speedup $memory" >"$work/ratios"
  case $name in duplicate-home | duplicate-small-home) read_figures "${cpu[korvane]}" ;; esac
  return $status
}

candidate_lines() { # candidate_lines <korvane peak KB>: its memory per candidate file
  local candidates above_empty above_pair goal=""
  candidates=$("$tool" --candidates "$home")
  above_empty=$(scaled $((($1 - empty_kb) * 1024)) "$candidates" 0)
  above_pair=$(scaled $((($1 - pair_kb) * 1024)) "$candidates" 0)
  [ "$name" = duplicate-many-home ] &&
    goal=" (goal at most $goal_candidate_bytes: $(verdict "$above_empty" "$goal_candidate_bytes" max))"
  echo "$label: korvane's peak per candidate file ($candidates files share their length with another)" \
    "above its own $(mb "$empty_kb") = $above_empty bytes$goal;" \
    "above a folder holding one pair of copies ($(mb "$pair_kb")) = $above_pair bytes"
}

read_figures() { # read_figures <korvane CPU seconds>: the bytes read and the CPU goal
  local korvane_read least floor hash_s cpu_ratio jdupes_read rdfind_read
  "$tool" --groups "$home" --figures >/dev/null 2>"$work/korvane.stats"
  read -r _ korvane_read least floor < <(sed -E 's/[a-z]+=//g' "$work/korvane.stats")
  jdupes_read=$(column_of 5 "$work/jdupes.runs" | median)
  rdfind_read=$(column_of 5 "$work/rdfind.runs" | median)
  echo "bytes read: korvane $korvane_read ($(per_file "$korvane_read")), the two-stage method's least $least ($(per_file "$least")),"
  echo "  any method's floor (every duplicated file once) $floor ($(per_file "$floor"))"
  echo "  jdupes $jdupes_read ($(per_file "$jdupes_read")), rdfind $rdfind_read ($(per_file "$rdfind_read"))"
  echo "  bytes read korvane / least = $(ratio "$korvane_read" "$least"), jdupes / korvane = $(ratio "$jdupes_read" "$korvane_read"), rdfind / korvane = $(ratio "$rdfind_read" "$korvane_read")"
  hash_s=$(scaled "$least" "$sha_rate" 2)
  cpu_ratio=$(ratio "$1" "$hash_s")
  echo "$label: korvane CPU / SHA-256 of the least bytes (${hash_s} s) = $cpu_ratio (goal at most $goal_cpu: $(verdict "$cpu_ratio" "$goal_cpu" max))"
  # What this machine charges per file before any byte is read, whatever the method: the walk, and
  # opening, checking and closing each file that shares its length with another.
  local fc=() floor_cpu
  for ((i = 0; i < rounds; i++)); do fc+=("$("$tool" --floor "$home")"); done
  floor_cpu=$(printf '%s\n' "${fc[@]}" | median)
  echo "  of which the walk and opening each compared file once, reading nothing: $(scaled "$floor_cpu" 1 2) s" \
    "= $(ratio "$floor_cpu" "$hash_s") of that SHA-256 cost"
}

status=0
compare_tree mixed duplicate-home "" "$rounds" korvane jdupes rdfind || status=1
compare_tree small-file duplicate-small-home small "$rounds" korvane jdupes rdfind || status=1
compare_tree many-candidates duplicate-many-home many "$rounds" korvane jdupes rdfind || status=1
compare_tree library duplicate-library-home library 1 korvane jdupes || status=1
exit $status
