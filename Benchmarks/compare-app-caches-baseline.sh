#!/usr/bin/env bash
# The App Caches step of this build beside the same step of another build (KORVANE_BASELINE_BUILD: a
# bench build folder of an earlier commit, such as main's before a change to the judge), over the
# same homes: the generated one of compare-scan.sh and the real-shaped one of real-home-scan.sh
# (both made by this build when missing), warm, each run in a fresh process, the two builds in turn,
# KORVANE_SCAN_RUNS rounds (default 5); medians of wall and CPU time. The step is held to at most
# 1.1 times the baseline's. Without a baseline the comparison is named as not measured.
# Usage: compare-app-caches-baseline.sh <bench build folder>
set -euo pipefail
source "$(dirname "$0")/../scripts/figures.sh"
build=${1:?usage: compare-app-caches-baseline.sh <bench build folder>}
baseline=${KORVANE_BASELINE_BUILD:-}
tool="$build/bin/WholeScanBenchmark"
runs=${KORVANE_SCAN_RUNS:-5}
goal=1.1
if [ -z "$baseline" ] || [ ! -x "$baseline/bin/WholeScanBenchmark" ]; then
  echo "App Caches beside a baseline build: NOT MEASURED (set KORVANE_BASELINE_BUILD to an earlier bench build folder)"
  exit 0
fi
cache=$("$build/bin/BenchmarkCacheFolder")
entries=${KORVANE_SCAN_ENTRIES:-1000000}
generated="$cache/scan-home-$entries"
real="$cache/real-home"
KORVANE_SCAN_ENTRIES=$entries "$tool" --generate "$generated" >/dev/null
"$tool" --generate-real "$real" >/dev/null

# step_once <WholeScanBenchmark> <tree>: "<wall ms> <CPU ms>" of the App Caches step alone.
step_once() {
  local id wall cpu
  read -r id wall _ _ cpu _ <<<"$("$1" --steps "$2" appCaches 2>/dev/null)"
  [ "$id" = appCaches ] || { echo "no appCaches line from $1" >&2; return 1; }
  echo "$wall $cpu"
}
ms_median() { printf '%s\n' "$@" | median; }
for tree in "$generated" "$real"; do
  name=$(basename "$tree")
  step_once "$tool" "$tree" >/dev/null # warms the cache
  own_wall=() own_cpu=() base_wall=() base_cpu=()
  for ((i = 0; i < runs; i++)); do
    read -r wall cpu < <(step_once "$baseline/bin/WholeScanBenchmark" "$tree")
    base_wall+=("$wall") base_cpu+=("$cpu")
    read -r wall cpu < <(step_once "$tool" "$tree")
    own_wall+=("$wall") own_cpu+=("$cpu")
    echo "$name round $((i + 1)): baseline ${base_wall[i]} ms (CPU ${base_cpu[i]} ms), this build $wall ms (CPU $cpu ms);" \
      "load $(cut -d' ' -f1 /proc/loadavg)"
  done
  own=$(ms_median "${own_wall[@]}") base=$(ms_median "${base_wall[@]}")
  r=$(ratio "$own" "$base")
  echo "$name: App Caches step $own ms beside the baseline's $base ms (CPU $(ms_median "${own_cpu[@]}") against" \
    "$(ms_median "${base_cpu[@]}") ms), this / baseline = $r (goal at most $goal: $(verdict "$r" "$goal"))"
done
