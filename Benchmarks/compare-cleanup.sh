#!/usr/bin/env bash
# A cleanup of many items through the store (CleanupRunBenchmark --clean: every cache item of a
# home scanned, selected and removed for good, each checked against this machine's running
# processes as the program checks it) beside rm -rf of the same folders, first with the machine's
# processes as they are, then with KORVANE_CLEANUP_EXTRA more (default 1,000 sleeping processes,
# ended when the script ends). Each run makes both copies (KORVANE_CLEANUP_ITEMS folders of 100
# files, default 1,000), removes them, makes them again and removes them in the other order
# (korvane, rm -rf, rm -rf, korvane), settling the machine (sync and a pause) before each
# removal; the median of the runs' ratios is compared with the goal. KORVANE_CLEANUP_RUNS runs
# (default 5) for each of the two process tables.
#
# Where: a tmpfs mounted over the work folder for this run only (in a private mount namespace, a
# user namespace too when not root), as compare-removal.sh measures: on a virtual disk the journal
# sets the pace and the ratio moves several times between runs. Where no namespace can be made,
# on the disk of the benchmark trees' folder.
#
# Korvane's times are those of the cleanup in its process (the scan and the process's start left
# out), rm's those of the whole command. About 2 minutes on eight idle cores.
# Usage: compare-cleanup.sh <bench build folder>
set -euo pipefail
source "$(dirname "$0")/../scripts/figures.sh"
source "$(dirname "$0")/removal-rounds.sh"
build=$(cd "${1:?usage: compare-cleanup.sh <bench build folder>}" && pwd)
tool="$build/bin/CleanupRunBenchmark"
work="$("$build/bin/BenchmarkCacheFolder")/cleanup-compare"
items=${KORVANE_CLEANUP_ITEMS:-1000}
runs=${KORVANE_CLEANUP_RUNS:-5}
extra=${KORVANE_CLEANUP_EXTRA:-1000}
goal=1.50
unsteady=1.5

private_tmpfs CLEANUP "$0" "$build"
place=${place:-"$work, a tmpfs (memory) mounted for this run"}

sleepers=()
stop_sleepers() {
  local pid
  for pid in "${sleepers[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${sleepers[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  sleepers=()
}
trap 'stop_sleepers; rm -rf "$work/korvane" "$work/rm"' EXIT

settle() {
  sync
  sleep 0.5
}

make_copies() {
  rm -rf "$work/korvane" "$work/rm"
  mkdir -p "$work/korvane" "$work/rm"
  "$tool" --generate "$work/korvane" "$items" >/dev/null &
  local one=$!
  "$tool" --generate "$work/rm" "$items" >/dev/null &
  local two=$!
  if ! wait "$one" || ! wait "$two"; then
    echo "FAILED to make the trees"
    exit 1
  fi
}

# timed_korvane: k_wall and k_cpu in ms of the store's cleanup of its copy.
timed_korvane() {
  local wall cpu removed
  settle
  read -r wall cpu removed < <("$tool" --clean "$work/korvane" 2>"$work/error.txt") ||
    { echo "FAILED: korvane's cleanup"; cat "$work/error.txt"; exit 1; }
  if [[ -z ${removed:-} || $removed != "$items" ]]; then
    echo "INCOMPLETE: korvane removed ${removed:-no} of $items items"
    cat "$work/error.txt"
    exit 1
  fi
  k_wall=$((wall / 1000000)) k_cpu=$((cpu / 1000000))
}

# timed_rm_copy: r_wall and r_cpu in ms of rm -rf of the same folders of its copy.
timed_rm_copy() { timed_rm "$work/rm/home/.cache/"tool*; }

# measure <label>: the runs with the processes running now; prints the verdict lines.
measure() {
  local label=$1
  removal_runs "$runs" "$label"
  echo "$label: medians of $runs runs (each two cleanups): korvane $(printf '%s\n' "${k_walls[@]}" | median_averaged) ms," \
    "rm -rf $(printf '%s\n' "${r_walls[@]}" | median_averaged) ms; $(ls /proc | grep -c '^[0-9]') processes"
  removal_verdicts "$goal" "$unsteady" |
    sed -e "s|^korvane / rm -rf|cleanup of $items items, $label: korvane / rm -rf|" -e "s|^CPU time|$label: CPU time|"
}

echo "place: $place"
echo "items: $items folders of 100 files per copy; $runs runs for each process table; load average $(cut -d' ' -f1-3 /proc/loadavg)"
measure "the machine's processes"
for ((k = 0; k < extra; k++)); do
  sleep 3600 &
  sleepers+=($!)
done
measure "$extra more processes"
stop_sleepers
