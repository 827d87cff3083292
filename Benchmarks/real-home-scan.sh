#!/usr/bin/env bash
# The complete scan over a home shaped like a real desktop's (RealHomeFixture.h: Firefox's cache of
# 100,000 entries in its own format, bodies of the sizes pages have, every byte written; 5,800
# thumbnails and 4,000 shader-cache files in theirs; a few large files), which compare-scan.sh runs
# after its generated home. Each round runs, each in a fresh process, the scan, the program's walk
# and the plain walk of the same tree, the App Caches step alone and a walk of its folder
# (home/.cache); medians of the rounds.
#   warm   KORVANE_SCAN_RUNS rounds (default 5) after one that fills the page cache: the App Caches
#          step's judging (what it spends past its folder's walk) held to at most that walk's time
#   cold   KORVANE_SCAN_COLD_RUNS rounds (default 3), the page cache dropped before every run (root,
#          or sudo that asks no password): the scan held to at most 1.25 times the faster cold walk,
#          the judging to its folder's cold walk
#   cold, one file at a time   the same with the judge's io_uring ring switched off
#          (KORVANE_HEAD_RING=off, as under a container's seccomp profile or a kernel before 5.19):
#          both held to 1.5
# A cold round during which other processes read from the disks (more than a twentieth of what the
# round read) is run once more, and left out of the medians when it was disturbed again; when
# every round was, the goals are not judged (page-cache.sh).
# Usage: real-home-scan.sh <bench build folder>
set -euo pipefail
source "$(dirname "$0")/../scripts/figures.sh"
source "$(dirname "$0")/disk-reads.sh"
source "$(dirname "$0")/page-cache.sh"
build=${1:?usage: real-home-scan.sh <bench build folder>}
tool="$build/bin/WholeScanBenchmark"
runs=${KORVANE_SCAN_RUNS:-5}
cold_runs=${KORVANE_SCAN_COLD_RUNS:-3}
tree="$("$build/bin/BenchmarkCacheFolder")/real-home"
caches="$tree/home/.cache"
work="$tree-compare"
mkdir -p "$work"

ms() { scaled "$1" 1e6 0 " ms"; }
# round <warm|cold> <ring: on|off>: "<scan> <program's walk> <plain walk> <App Caches step> <its
# folder's walk>", nanoseconds, the page cache dropped before each run when cold. (Command
# substitutions, which are waited for, so that cold_round counts their reads.)
round() {
  local scan own plain id step_ms walk
  [ "$1" = warm ] || drop_page_cache
  read -r scan _ <<<"$(KORVANE_HEAD_RING=$2 "$tool" --scan "$tree" 2>/dev/null)"
  [ "$1" = warm ] || drop_page_cache
  read -r own _ <<<"$("$tool" --walk "$tree" 2>/dev/null)"
  [ "$1" = warm ] || drop_page_cache
  read -r plain _ <<<"$("$tool" --plain-walk "$tree" 2>/dev/null)"
  [ "$1" = warm ] || drop_page_cache
  read -r id step_ms _ <<<"$(KORVANE_HEAD_RING=$2 "$tool" --steps "$tree" appCaches 2>/dev/null)"
  [ "$id" = appCaches ] || { echo "no appCaches line from --steps" >&2; return 1; }
  [ "$1" = warm ] || drop_page_cache
  read -r walk _ <<<"$("$tool" --walk "$caches" 2>/dev/null)"
  echo "$scan $own $plain $((step_ms * 1000000)) $walk"
}
# rounds <label> <warm|cold> <ring> <count> <scan goal or -> <judging goal>: the rounds, then the
# medians and their ratios beside the goals. A cold round disturbed by other processes' reads from
# the disks is run once more, and left out when it was disturbed again (cold_round).
rounds() {
  local label=$1 mode=$2 ring=$3 count=$4 scan_goal=$5 judging_goal=$6
  local i out line note scan own plain step walk faster name r judged
  : >"$work/rounds"
  : >"$work/disturbed"
  for ((i = 0; i < count; i++)); do
    if [ "$mode" = warm ]; then
      out=$(round warm "$ring")
    else
      out=$(cold_round "$work/io" round cold "$ring")
    fi
    line=${out%%$'\n'*}
    note=$(disturbance_note "$out")
    if [ -n "$note" ]; then echo "$line" >>"$work/disturbed"; else echo "$line" >>"$work/rounds"; fi
    read -r scan own plain step walk <<<"$line"
    echo "$label round $((i + 1)): scan $(ms "$scan"), walk $(ms "$own"), plain walk $(ms "$plain");" \
      "App Caches step $(ms "$step"), walk of its folder $(ms "$walk"); load $(cut -d' ' -f1 /proc/loadavg)$note"
  done
  read -r judged scan own plain step walk < <(cold_medians "$work/rounds" "$work/disturbed")
  if ((plain < own)); then faster=$plain name="plain walk"; else faster=$own name="program's walk"; fi
  r=$(ratio "$scan" "$faster")
  if [ "$scan_goal" = - ]; then
    echo "real-shaped home, $label: scan / $name = $r"
  else
    echo "real-shaped home, $label: scan / $name = $r (goal at most $scan_goal: $(cold_verdict "$r" "$scan_goal" "$judged"))"
  fi
  r=$(ratio "$((step - walk))" "$walk")
  echo "real-shaped home, $label ($(cold_rounds_said "$judged" "$count")): App Caches step $(ms "$step")," \
    "walk of its folder $(ms "$walk"), judging / walk = $r (goal at most $judging_goal: $(cold_verdict "$r" "$judging_goal" "$judged"))"
}

entries=$("$tool" --generate-real "$tree")
echo "real-shaped home: $tree ($entries entries, $(du -sh "$tree" | cut -f1)); load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$tool" --scan "$tree" >/dev/null 2>&1 # warms the cache
rounds warm warm on "$runs" - 1.0
refusal=$(cold_refusal "$cold_runs")
if [ -n "$refusal" ]; then
  echo "real-shaped home: cold rounds NOT MEASURED: $refusal"
  exit 0
fi
rounds cold cold on "$cold_runs" 1.25 1.0
rounds "cold, one file at a time" cold off "$cold_runs" 1.5 1.5
