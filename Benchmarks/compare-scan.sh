#!/usr/bin/env bash
# The complete scan (every step, live engines, driven by the store) over a generated home of
# KORVANE_SCAN_ENTRIES entries (default 1,000,000; e.g. 50000 for a quick run), warm cache, beside
# one parallel walk of the same tree (every entry listed and examined: the least any scan must do),
# made twice: by the program's own walker and by a plain getdents64 + fstatat walker written apart
# from it (IndependentTreeWalk.h). The three run in turn, KORVANE_SCAN_RUNS rounds (default 5), each
# in a fresh process; medians. The scan is compared with the faster of the two walks: prints the
# ratio beside the goal (at most 1.3) and the scan's peak resident memory beside its goal (under
# 300 MB for a million entries). Usage: compare-scan.sh <bench build folder>
set -euo pipefail
source "$(dirname "$0")/../scripts/figures.sh"
build=${1:?usage: compare-scan.sh <bench build folder>}
tool="$build/bin/WholeScanBenchmark"
entries=${KORVANE_SCAN_ENTRIES:-1000000}
export KORVANE_SCAN_ENTRIES=$entries
runs=${KORVANE_SCAN_RUNS:-5}
goal_ratio=1.3
goal_peak_mb=300
cache=$("$build/bin/BenchmarkCacheFolder")
tree="$cache/scan-home-$entries"
work="$cache/scan-home-$entries-compare"
mkdir -p "$work"

ms() { scaled "$1" 1e6 0 " ms"; }
mb() { scaled "$1" 1024 0; }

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
# The faster walk is the least a scan must do.
if ((plain_walk < own_walk)); then walk=$plain_walk walk_name="plain walk"; else walk=$own_walk walk_name="program's walk"; fi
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
