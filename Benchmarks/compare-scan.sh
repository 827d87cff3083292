#!/usr/bin/env bash
# The complete scan (every step, live engines, driven by the store) over a generated home of
# KORVANE_SCAN_ENTRIES entries (default 1,000,000; e.g. 50000 for a quick run), warm cache, beside
# one parallel walk of the same tree (every entry listed and examined: the least any scan must do),
# made twice: by the program's own walker and by a plain getdents64 + fstatat walker written apart
# from it (IndependentTreeWalk.h). The three run in turn, KORVANE_SCAN_RUNS rounds (default 5), each
# in a fresh process; medians. The scan is compared with the faster of the two walks: prints the
# ratio beside the goal (at most 1.3) and the scan's peak resident memory beside its goal (under
# 300 MB for a million entries).
# Then the App Caches step alone beside a walk of its own folder (home/.cache): the step reads the
# first bytes of every file there, and what it spends past the walk (its judging) is held to at most
# the walk's own time. Same rounds, medians.
# The first scan of a day meets a cold page cache: KORVANE_SCAN_COLD_RUNS rounds (default 3) then
# run the scan, both walks, the step and its folder's walk once more each, the page cache dropped
# before every one (as root, or through sudo when it asks no password; otherwise those rounds are
# named as not measured): the cold scan is held to at most 1.1 times the faster cold walk. A cold
# round during which other processes read from the disks (more than a twentieth of what the round
# read, as /proc/diskstats and the round's own /proc/<pid>/io tell) is run once more, and left out
# of the medians when it was disturbed again; when every round was, the goals are not judged.
# Last, real-home-scan.sh measures the same over a home shaped like a real desktop's (a browser's
# cache of 100,000 entries in its own format, thumbnails, a shader cache), warm, cold, and cold with
# the judge reading one file at a time.
# Usage: compare-scan.sh <bench build folder>
set -euo pipefail
source "$(dirname "$0")/../scripts/figures.sh"
source "$(dirname "$0")/disk-reads.sh"
source "$(dirname "$0")/page-cache.sh"
build=${1:?usage: compare-scan.sh <bench build folder>}
tool="$build/bin/WholeScanBenchmark"
entries=${KORVANE_SCAN_ENTRIES:-1000000}
export KORVANE_SCAN_ENTRIES=$entries
runs=${KORVANE_SCAN_RUNS:-5}
cold_runs=${KORVANE_SCAN_COLD_RUNS:-3}
goal_ratio=1.3
goal_cold_ratio=1.1
goal_judging=1.0
goal_peak_mb=300
cache=$("$build/bin/BenchmarkCacheFolder")
tree="$cache/scan-home-$entries"
caches="$tree/home/.cache" # the App Caches step's own folder
work="$cache/scan-home-$entries-compare"
mkdir -p "$work"

ms() { scaled "$1" 1e6 0 " ms"; }
mb() { scaled "$1" 1024 0; }
# faster <own> <plain>: "<time> <name>" of the faster of the two walks (the least a scan must do).
faster() { if (($2 < $1)); then echo "$2 plain walk"; else echo "$1 program's walk"; fi; }
# app_caches_once: "<step ns> <step CPU ns> <walk ns>": the App Caches step alone (its whole
# milliseconds), then one walk of its folder, each in a fresh process, the page cache dropped
# before each when the argument says cold.
app_caches_once() {
  local out id step_ms step_cpu walk_ns
  [ "${1:-}" != cold ] || drop_page_cache
  out=$("$tool" --steps "$tree" appCaches 2>/dev/null)
  read -r id step_ms _ _ step_cpu _ <<<"$out"
  [ "$id" = appCaches ] || { echo "no appCaches line from --steps: $out" >&2; return 1; }
  [ "${1:-}" != cold ] || drop_page_cache
  read -r walk_ns _ <<<"$("$tool" --walk "$caches" 2>/dev/null)"
  echo "$((step_ms * 1000000)) $((step_cpu * 1000000)) $walk_ns"
}
# app_caches_line <step ns> <walk ns> [cold rounds judged by]: the step beside its folder's walk;
# what it spends past the walk is judging (reading the files' first bytes, deciding), held to the
# walk's time.
app_caches_line() {
  local judging=$(($1 - $2))
  local r said
  r=$(ratio "$judging" "$2")
  if [ -n "${3:-}" ]; then said=$(cold_verdict "$r" "$goal_judging" "$3"); else said=$(verdict "$r" "$goal_judging"); fi
  echo "App Caches: step $(ms "$1"), walk of its folder $(ms "$2"), judging / walk = $r (goal at most $goal_judging: $said)"
}
generated=$("$tool" --generate "$tree")
echo "tree: $tree ($generated entries, $(du -sh "$tree" | cut -f1)); load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$tool" --scan "$tree" >/dev/null 2>&1 # warms the cache
"$tool" --walk "$tree" >/dev/null 2>&1
scan_ns=() walk_ns=() scan_kib=() walk_kib=() probe_ns=() scan_cpu=() walk_cpu=() plain_ns=() plain_cpu=()
for ((i = 0; i < runs; i++)); do
  read -r ns kib probe cpu < <("$tool" --scan "$tree" 2>"$work/scan-$i.txt")
  scan_ns+=("$ns") scan_kib+=("$kib") probe_ns+=("$probe") scan_cpu+=("$cpu")
  read -r ns kib cpu < <("$tool" --walk "$tree" 2>/dev/null)
  walk_ns+=("$ns") walk_kib+=("$kib") walk_cpu+=("$cpu")
  read -r ns kib cpu < <("$tool" --plain-walk "$tree" 2>/dev/null)
  plain_ns+=("$ns") plain_cpu+=("$cpu")
  echo "round $((i + 1)): scan $(ms "${scan_ns[i]}") (CPU $(ms "${scan_cpu[i]}"), peak $(mb "${scan_kib[i]}") MB)," \
    "walk $(ms "${walk_ns[i]}") (CPU $(ms "${walk_cpu[i]}")), plain walk $(ms "$ns") (CPU $(ms "$cpu"));" \
    "load $(cut -d' ' -f1 /proc/loadavg)"
done
scan=$(printf '%s\n' "${scan_ns[@]}" | median)
own_walk=$(printf '%s\n' "${walk_ns[@]}" | median)
plain_walk=$(printf '%s\n' "${plain_ns[@]}" | median)
peak=$(printf '%s\n' "${scan_kib[@]}" | sort -n | tail -1)
walk_peak=$(printf '%s\n' "${walk_kib[@]}" | sort -n | tail -1)
probe=$(printf '%s\n' "${probe_ns[@]}" | median)
cpu_scan=$(printf '%s\n' "${scan_cpu[@]}" | median)
own_cpu=$(printf '%s\n' "${walk_cpu[@]}" | median)
plain_cpu=$(printf '%s\n' "${plain_cpu[@]}" | median)
read -r walk walk_name <<<"$(faster "$own_walk" "$plain_walk")"
if ((plain_cpu < own_cpu)); then cpu_walk=$plain_cpu; else cpu_walk=$own_cpu; fi
speed=$(ratio "$scan" "$walk")

echo "what the last scan found, and each step's time:"
sed 's/^/  /' "$work/scan-$((runs - 1)).txt"
echo "median of $runs: whole scan $(ms "$scan"), the program's walk $(ms "$own_walk"), plain walk $(ms "$plain_walk")"
echo "  (the login-shell probe, once per program run and not counted: median $(ms "$probe"))"
echo "CPU time (user + system), median: whole scan $(ms "$cpu_scan"), the program's walk $(ms "$own_cpu"),\
 plain walk $(ms "$plain_cpu"), scan / faster walk = $(ratio "$cpu_scan" "$cpu_walk") (less sensitive to the load than wall time)"
echo "scan / $walk_name = $speed (goal at most $goal_ratio: $(verdict "$speed" "$goal_ratio"))"
echo "peak memory: scan $(mb "$peak") MB (goal under $goal_peak_mb MB for 1,000,000 entries: \
$(verdict "$(mb "$peak")" "$goal_peak_mb")), walk $(mb "$walk_peak") MB"

step_ns=() step_cpu=() caches_ns=()
for ((i = 0; i < runs; i++)); do
  read -r step cpu ns < <(app_caches_once)
  step_ns+=("$step") step_cpu+=("$cpu") caches_ns+=("$ns")
  echo "App Caches round $((i + 1)): step $(ms "$step") (CPU $(ms "$cpu")), walk of its folder $(ms "$ns")"
done
app_caches_line "$(printf '%s\n' "${step_ns[@]}" | median)" "$(printf '%s\n' "${caches_ns[@]}" | median)"

refusal=$(cold_refusal "$cold_runs")
if [ -n "$refusal" ]; then
  echo "cold rounds NOT MEASURED: $refusal"
  exec bash "$(dirname "$0")/real-home-scan.sh" "$build"
fi
# cold_round_once: "<scan> <scan CPU> <program's walk> <plain walk> <App Caches step> <its folder's
# walk>", nanoseconds, each run in a fresh process after the page cache was dropped. (Command
# substitutions, which are waited for, so that cold_round counts their reads.)
cold_round_once() {
  local scan cpu own plain step caches_walk
  drop_page_cache
  read -r scan _ _ cpu <<<"$("$tool" --scan "$tree" 2>/dev/null)"
  drop_page_cache
  read -r own _ <<<"$("$tool" --walk "$tree" 2>/dev/null)"
  drop_page_cache
  read -r plain _ <<<"$("$tool" --plain-walk "$tree" 2>/dev/null)"
  read -r step _ caches_walk <<<"$(app_caches_once cold)"
  echo "$scan $cpu $own $plain $step $caches_walk"
}
: >"$work/cold.rounds"
: >"$work/cold.disturbed"
for ((i = 0; i < cold_runs; i++)); do
  out=$(cold_round "$work/cold.io" cold_round_once)
  line=${out%%$'\n'*}
  note=$(disturbance_note "$out")
  if [ -n "$note" ]; then echo "$line" >>"$work/cold.disturbed"; else echo "$line" >>"$work/cold.rounds"; fi
  read -r ns cpu own plain step caches_walk <<<"$line"
  echo "cold round $((i + 1)): scan $(ms "$ns") (CPU $(ms "$cpu")), walk $(ms "$own"), plain walk $(ms "$plain");" \
    "App Caches step $(ms "$step"), walk of its folder $(ms "$caches_walk"); load $(cut -d' ' -f1 /proc/loadavg)$note"
done
read -r judged scan _ own_walk plain_walk step caches_walk < <(cold_medians "$work/cold.rounds" "$work/cold.disturbed")
read -r walk walk_name <<<"$(faster "$own_walk" "$plain_walk")"
speed=$(ratio "$scan" "$walk")
echo "cold, $(cold_rounds_said "$judged" "$cold_runs"): whole scan $(ms "$scan"), the program's walk $(ms "$own_walk"), plain walk $(ms "$plain_walk")"
echo "cold: scan / $walk_name = $speed (goal at most $goal_cold_ratio: $(cold_verdict "$speed" "$goal_cold_ratio" "$judged"))"
echo "cold: $(app_caches_line "$step" "$caches_walk" "$judged")"
# Then the same over a home shaped like a real desktop's.
exec bash "$(dirname "$0")/real-home-scan.sh" "$build"
