#!/usr/bin/env bash
# Permanent removal of a node_modules-shaped tree (RemovalTreeFixture.h: folders, mostly small files,
# links): Korvane's guarded removal beside rm -rf on an identical copy at the same depth. Each run
# makes both copies, removes them, makes them again and removes them in the other order (Korvane,
# rm -rf, rm -rf, Korvane, so that a load rising or falling through the run weighs on both alike),
# settling the machine (sync and a pause) before each removal. The median of the runs' ratios
# (Korvane's two times over rm's two) is compared with the goal, with their spread beside it: on a
# busy machine both sides' times move with the load, wall and CPU time alike.
#
# Where: by default on a tmpfs mounted over the work folder for this run only (in a private mount
# namespace, a user namespace too when not root, so it goes when the script ends). On a disk the
# journal and the discards set the pace: on a virtual disk here a 50,000-entry removal took from 3 s
# to 73 s, whichever side ran first after the trees were written often the slower, and the ratio
# moved 5x between runs. KORVANE_REMOVAL_PLACE=disk measures on the disk of the benchmark trees'
# folder instead, waiting for the written trees to reach the disk before each removal; with
# KORVANE_REMOVAL_DROP_CACHES=1 (root only) the caches are dropped too, so that both sides read
# the tree from the disk.
#
# Korvane's times are those of the removal in its process, rm's those of the whole command.
#
# Sizes: on tmpfs 100,000 entries per copy and 7 runs (under 1 GB of memory while both copies
# exist; about 50 s on eight idle cores, 90 s at a load of 20, when the runs' ratios spread from
# 0.77 to 1.12), on a disk 5,000 entries and 3 runs (this virtual disk removes about 600 entries a
# second: about 2 minutes). KORVANE_REMOVAL_ENTRIES and KORVANE_REMOVAL_RUNS change them.
# Usage: compare-removal.sh <bench build folder>
set -euo pipefail
source "$(dirname "$0")/../scripts/figures.sh"
source "$(dirname "$0")/removal-rounds.sh"
build=$(cd "${1:?usage: compare-removal.sh <bench build folder>}" && pwd)
tool="$build/bin/PermanentRemovalBenchmark"
work="$("$build/bin/BenchmarkCacheFolder")/removal-compare"
place=${KORVANE_REMOVAL_PLACE:-tmpfs}
goal=1.10
unsteady=1.5 # a highest ratio this many times the lowest makes the median say little

case $place in
  tmpfs | disk) ;;
  *) echo "KORVANE_REMOVAL_PLACE is tmpfs or disk, not $place"; exit 2 ;;
esac

# tmpfs: the script runs again inside a mount namespace of its own.
if [[ $place == tmpfs ]]; then
  private_tmpfs REMOVAL "$0" "$build"
fi

if [[ $place == tmpfs ]]; then
  entries=${KORVANE_REMOVAL_ENTRIES:-100000}
  runs=${KORVANE_REMOVAL_RUNS:-7}
else
  entries=${KORVANE_REMOVAL_ENTRIES:-5000}
  runs=${KORVANE_REMOVAL_RUNS:-3}
  rm -rf "$work"
fi
drop=${KORVANE_REMOVAL_DROP_CACHES:-0}
if [[ $drop == 1 && $place == disk && $EUID != 0 ]]; then
  echo "KORVANE_REMOVAL_DROP_CACHES=1 needs root: the caches stay"
  drop=0
fi
mkdir -p "$work/home/Projects/korvane" "$work/home/Projects/rm"
if [[ $place == tmpfs ]]; then
  trap 'rm -rf "$work/home"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi

describe_place() {
  local fstype source options rotational=''
  read -r fstype source options < <(findmnt -n -o FSTYPE,SOURCE,OPTIONS -T "$work")
  if [[ $place == tmpfs ]]; then
    echo "place: $work, a tmpfs (memory) mounted for this run"
    return
  fi
  [[ -b $source ]] && rotational=$(lsblk -ndo ROTA "$source" 2>/dev/null | tr -d ' ')
  case $rotational in
    0) rotational=', solid state' ;;
    1) rotational=', rotational' ;;
  esac
  echo "place: $work, $fstype on $source (disk$rotational; mounted $options)"
  if [[ $drop == 1 ]]; then
    echo "  caches dropped before each removal: both sides read the tree from the disk"
  else
    echo "  the tree in the page cache (KORVANE_REMOVAL_DROP_CACHES=1 as root drops it before each removal)"
  fi
}

# Before each removal: what was written reaches the disk, then a pause for the journal to commit
# (and, when asked, the caches dropped), so that neither side pays for the other's writes.
settle() {
  sync
  if [[ $place == tmpfs ]]; then
    sleep 0.5
    return
  fi
  local waited dirty
  for ((waited = 0; waited < 40; waited++)); do
    dirty=$(unwritten_kib /proc/meminfo)
    ((dirty < 16384)) && break
    sleep 0.5
  done
  sleep 3
  if [[ $drop == 1 ]]; then
    echo 3 >/proc/sys/vm/drop_caches
  fi
}

# timed_rm_copy: sets r_wall and r_cpu (user + system), in ms, of rm -rf of its copy.
timed_rm_copy() { timed_rm "$rm_target"; }
# timed_korvane: sets k_wall and k_cpu in ms of Korvane's removal of its copy, as the tool measures
# it in its process: the process's start (tens of ms of loading libraries, no part of a removal in
# the program) is left out.
timed_korvane() {
  local times wall cpu
  settle
  times=$("$tool" --remove "$work/home/Projects" "$korvane_target" 2>"$work/error.txt") ||
    { echo "FAILED: korvane's removal of $korvane_target"; cat "$work/error.txt"; exit 1; }
  read -r wall cpu <<<"$times"
  k_wall=$((wall / 1000000)) k_cpu=$((cpu / 1000000))
}

korvane_target="$work/home/Projects/korvane/node_modules"
rm_target="$work/home/Projects/rm/node_modules"
describe_place
echo "tree: node_modules-shaped, $entries entries per copy; $runs runs, each removing two copies" \
  "twice (korvane, rm -rf, rm -rf, korvane); load average $(cut -d' ' -f1-3 /proc/loadavg)"
# Both copies at once: their making is not measured.
make_copies() {
  local one two
  "$tool" --generate "$korvane_target" "$entries" >"$work/made.txt" &
  one=$!
  "$tool" --generate "$rm_target" "$entries" >/dev/null &
  two=$!
  if ! wait "$one" || ! wait "$two"; then
    echo "FAILED to make the trees"
    exit 1
  fi
  made=$(<"$work/made.txt")
}
# After each pair of removals: both copies are gone.
check_pair() { # check_pair <run index>
  if [[ -e $korvane_target || -e $rm_target ]]; then
    echo "REMOVAL INCOMPLETE in run $(($1 + 1))"
    exit 1
  fi
}

k_wall=0 r_wall=0 k_cpu=0 r_cpu=0 made=0
removal_runs "$runs"
echo "tree: $made entries; medians of $runs runs (each the sum of two removals): korvane $(printf '%s\n' "${k_walls[@]}" | median_averaged) ms" \
  "(CPU $(printf '%s\n' "${k_cpus[@]}" | median_averaged) ms), rm -rf $(printf '%s\n' "${r_walls[@]}" | median_averaged) ms" \
  "(CPU $(printf '%s\n' "${r_cpus[@]}" | median_averaged) ms)"
removal_verdicts "$goal" "$unsteady"
