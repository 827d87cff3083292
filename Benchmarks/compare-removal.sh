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
build=$(cd "${1:?usage: compare-removal.sh <bench build folder>}" && pwd)
tool="$build/bin/PermanentRemovalBenchmark"
work="$("$build/bin/BenchmarkCacheFolder")/removal-compare"
place=${KORVANE_REMOVAL_PLACE:-tmpfs}
stage=${KORVANE_REMOVAL_STAGE:-start}
goal=1.10
unsteady=1.5 # a highest ratio this many times the lowest makes the median say little

case $place in
  tmpfs | disk) ;;
  *) echo "KORVANE_REMOVAL_PLACE is tmpfs or disk, not $place"; exit 2 ;;
esac

# --- tmpfs: the script runs again inside a mount namespace of its own ---
if [[ $place == tmpfs && $stage == start ]]; then
  rm -rf "$work"
  mkdir -p "$work"
  if ((EUID == 0)); then
    namespace=(unshare --mount --propagation private)
  else
    namespace=(unshare --user --map-root-user --mount --propagation private)
  fi
  if "${namespace[@]}" true 2>/dev/null; then
    status=0
    "${namespace[@]}" env KORVANE_REMOVAL_STAGE=mount KORVANE_REMOVAL_OWNER="$(id -u):$(id -g)" \
      bash "$0" "$build" || status=$?
    rmdir "$work" 2>/dev/null || true
    exit $status
  fi
  echo "no tmpfs: this system lets no mount namespace be made here ($("${namespace[@]}" true 2>&1 | head -1)); on the disk instead"
  place=disk
fi
if [[ $stage == mount ]]; then
  mount -t tmpfs -o mode=0755 korvane-removal "$work"
  owner=${KORVANE_REMOVAL_OWNER:-0:0}
  # Back to the user's own ids (the namespace's root stands for the user), as the program runs.
  if [[ ${owner%%:*} != 0 ]]; then
    exec unshare --user --map-user="${owner%%:*}" --map-group="${owner##*:}" \
      env KORVANE_REMOVAL_STAGE=run bash "$0" "$build"
  fi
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

# timed_rm: sets r_wall and r_cpu (user + system), in ms, of rm -rf of its copy.
timed_rm() {
  local times wall user system
  settle
  times=$(
    TIMEFORMAT='%3R %3U %3S'
    { time rm -rf "$rm_target" 2>"$work/error.txt"; } 2>&1
  ) || { echo "FAILED: rm -rf $rm_target"; cat "$work/error.txt"; exit 1; }
  read -r wall user system <<<"$times"
  r_wall=$(seconds_to_ms "$wall")
  r_cpu=$(seconds_to_ms "$user" "$system")
}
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
# One removal of each copy in the given order, the times added to the run's.
remove_pair() { # remove_pair korvane|rm
  if [[ $1 == korvane ]]; then
    timed_korvane
    timed_rm
  else
    timed_rm
    timed_korvane
  fi
  if [[ -e $korvane_target || -e $rm_target ]]; then
    echo "REMOVAL INCOMPLETE in run $((run + 1))"
    exit 1
  fi
  run_k=$((run_k + k_wall)) run_r=$((run_r + r_wall)) run_kc=$((run_kc + k_cpu)) run_rc=$((run_rc + r_cpu))
}

k_wall=0 r_wall=0 k_cpu=0 r_cpu=0 made=0
k_walls=() r_walls=() k_cpus=() r_cpus=() ratios=() cpu_ratios=()
for ((run = 0; run < runs; run++)); do
  # Korvane, rm, rm, Korvane: a load that rises or falls through the run weighs on both alike.
  run_k=0 run_r=0 run_kc=0 run_rc=0
  make_copies
  remove_pair korvane
  make_copies
  remove_pair rm
  ratio=$(ratio "$run_k" "$run_r" 3)
  k_walls+=("$run_k") r_walls+=("$run_r") k_cpus+=("$run_kc") r_cpus+=("$run_rc") ratios+=("$ratio")
  cpu_ratios+=("$(ratio "$run_kc" "$run_rc" 3)")
  printf 'run %d: korvane %d ms (CPU %d ms), rm -rf %d ms (CPU %d ms), ratio %.2f; load %s\n' \
    $((run + 1)) "$run_k" "$run_kc" "$run_r" "$run_rc" "$ratio" "$(cut -d' ' -f1 /proc/loadavg)"
done

k_med=$(printf '%s\n' "${k_walls[@]}" | median_averaged)
r_med=$(printf '%s\n' "${r_walls[@]}" | median_averaged)
kc_med=$(printf '%s\n' "${k_cpus[@]}" | median_averaged)
rc_med=$(printf '%s\n' "${r_cpus[@]}" | median_averaged)
ratio_med=$(printf '%s\n' "${ratios[@]}" | median_averaged)
cpu_med=$(printf '%s\n' "${cpu_ratios[@]}" | median_averaged)
read -r low high < <(printf '%s\n' "${ratios[@]}" | lowest_and_highest)
read -r cpu_low cpu_high < <(printf '%s\n' "${cpu_ratios[@]}" | lowest_and_highest)
echo "tree: $made entries; medians of $runs runs (each the sum of two removals): korvane $k_med ms (CPU $kc_med ms), rm -rf $r_med ms (CPU $rc_med ms)"
removal_ratio_lines "$ratio_med" "$goal" "$low" "$high" "$unsteady" "$(cut -d' ' -f1 /proc/loadavg)"
removal_cpu_line "$cpu_med" "$cpu_low" "$cpu_high"
