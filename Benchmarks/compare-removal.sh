#!/usr/bin/env bash
# Permanent removal of a 500,000-entry node_modules tree: Korvane's guarded removal beside rm -rf
# on an identical copy at the same depth. Each run makes both copies afresh, flushes them to disk
# and removes them one after the other, the order alternating between runs; the medians of the
# runs are compared. Usage: compare-removal.sh <bench build folder>
# KORVANE_REMOVAL_ENTRIES and KORVANE_REMOVAL_RUNS change the tree size (500000) and runs (5).
set -euo pipefail
build=$(cd "${1:?usage: compare-removal.sh <bench build folder>}" && pwd)
tool="$build/bin/PermanentRemovalBenchmark"
work="$("$build/bin/BenchmarkCacheFolder")/removal-compare"
entries=${KORVANE_REMOVAL_ENTRIES:-500000}
runs=${KORVANE_REMOVAL_RUNS:-5}
goal=1.10

rm -rf "$work"
mkdir -p "$work/home/Projects/korvane" "$work/home/Projects/rm"
trap 'rm -rf "$work"' EXIT

ns_of() { # wall time of "$@" in nanoseconds; fails when the command fails
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null || return 1
  end=$(date +%s%N)
  echo $((end - start))
}
timed() { # timed <variable> <command...>: sets the variable to the wall time, stops the script on failure
  local name=$1 ns
  shift
  ns=$(ns_of "$@") || { echo "FAILED: $*"; exit 1; }
  printf -v "$name" '%s' "$ns"
  sync
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { awk -v ns="$1" 'BEGIN { printf "%.0f ms", ns / 1e6 }'; }

korvane_target="$work/home/Projects/korvane/node_modules"
rm_target="$work/home/Projects/rm/node_modules"
korvane_times=() rm_times=() ratios=()
for ((run = 0; run < runs; run++)); do
  made=$("$tool" --generate "$korvane_target" "$entries")
  "$tool" --generate "$rm_target" "$entries" >/dev/null
  sync
  if ((run % 2 == 0)); then
    timed k "$tool" --remove "$work/home/Projects" "$korvane_target"
    timed r rm -rf "$rm_target"
  else
    timed r rm -rf "$rm_target"
    timed k "$tool" --remove "$work/home/Projects" "$korvane_target"
  fi
  if [[ -e $korvane_target || -e $rm_target ]]; then
    echo "REMOVAL INCOMPLETE in run $run"
    exit 1
  fi
  korvane_times+=("$k") rm_times+=("$r")
  ratios+=("$(awk -v a="$k" -v b="$r" 'BEGIN { printf "%.3f", a / b }')")
  echo "run $((run + 1)): korvane $(ms "$k"), rm -rf $(ms "$r")"
done

k_med=$(printf '%s\n' "${korvane_times[@]}" | median)
r_med=$(printf '%s\n' "${rm_times[@]}" | median)
ratio_med=$(printf '%s\n' "${ratios[@]}" | median)
echo "tree: $made entries; medians of $runs runs: korvane $(ms "$k_med"), rm -rf $(ms "$r_med")"
awk -v r="$ratio_med" -v g="$goal" 'BEGIN {
  printf "korvane / rm -rf = %.2f (median of the runs'"'"' ratios; goal at most %.2f)%s\n", r, g, (r <= g) ? "" : "  ABOVE GOAL" }'
