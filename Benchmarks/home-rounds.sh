# Sourced by the scans of the shaped homes (real-home-scan.sh, compare-text-caches.sh): the home
# made and warmed (home_prepare), then rounds of the whole scan beside the walks of the same tree, and
# of the App Caches step beside a walk of its folder, warm or cold, with their medians beside the
# goals. It sources figures.sh, disk-reads.sh and page-cache.sh itself.

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/figures.sh"
source "$(dirname "${BASH_SOURCE[0]}")/disk-reads.sh"
source "$(dirname "${BASH_SOURCE[0]}")/page-cache.sh"

# home_prepare <bench build folder> <folder name> <generating option> <label>: makes the home (once:
# the benchmark keeps it in its cache folder under that name), says its size and warms the page
# cache with a scan. Sets what the rounds read: `tool` (the WholeScanBenchmark program), `tree` (the
# home's root), `work` (a folder for the rounds' files), `home_label` (how the lines name the
# home), `runs` (KORVANE_SCAN_RUNS, default 5) and `cold_runs` (KORVANE_SCAN_COLD_RUNS, default 3).
home_prepare() {
  local build=$1 entries
  tool="$build/bin/WholeScanBenchmark"
  runs=${KORVANE_SCAN_RUNS:-5}
  cold_runs=${KORVANE_SCAN_COLD_RUNS:-3}
  tree="$("$build/bin/BenchmarkCacheFolder")/$2"
  work="$tree-compare"
  home_label=$4
  mkdir -p "$work"
  entries=$("$tool" "$3" "$tree")
  echo "$home_label: $tree ($entries entries, $(du -sh "$tree" | cut -f1)); load average $(cut -d' ' -f1-3 /proc/loadavg)"
  "$tool" --scan "$tree" >/dev/null 2>&1 # warms the cache
}

# home_cold_measurable: whether cold rounds can be run (cold_refusal); when not, says why.
home_cold_measurable() {
  local refusal
  refusal=$(cold_refusal "$cold_runs")
  [ -z "$refusal" ] && return 0
  echo "$home_label: cold rounds NOT MEASURED: $refusal"
  return 1
}

home_ms() { scaled "$1" 1e6 0 " ms"; }

# home_round <warm|cold> <ring: on|off>: "<scan> <program's walk> <plain walk> <App Caches step> <its
# folder's walk>", nanoseconds, the page cache dropped before each run when cold. (Command
# substitutions, which are waited for, so that cold_round counts their reads.)
home_round() {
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
  read -r walk _ <<<"$("$tool" --walk "$tree/home/.cache" 2>/dev/null)"
  echo "$scan $own $plain $((step_ms * 1000000)) $walk"
}

# home_rounds <label> <warm|cold> <ring> <count> <scan goal or -> <judging goal>: the rounds, then
# the medians and their ratios beside the goals: the scan beside the faster walk of the tree, and
# what the App Caches step spends past a walk of its folder (its judging) beside that walk. A cold
# round disturbed by other processes' reads from the disks is run once more, and left out when it
# was disturbed again (cold_round).
home_rounds() {
  local label=$1 mode=$2 ring=$3 count=$4 scan_goal=$5 judging_goal=$6
  local i out line note scan own plain step walk faster name r judged
  : >"$work/rounds"
  : >"$work/disturbed"
  for ((i = 0; i < count; i++)); do
    if [ "$mode" = warm ]; then
      out=$(home_round warm "$ring")
    else
      out=$(cold_round "$work/io" home_round cold "$ring")
    fi
    line=${out%%$'\n'*}
    note=$(disturbance_note "$out")
    if [ -n "$note" ]; then echo "$line" >>"$work/disturbed"; else echo "$line" >>"$work/rounds"; fi
    read -r scan own plain step walk <<<"$line"
    echo "$label round $((i + 1)): scan $(home_ms "$scan"), walk $(home_ms "$own"), plain walk $(home_ms "$plain");" \
      "App Caches step $(home_ms "$step"), walk of its folder $(home_ms "$walk"); load $(cut -d' ' -f1 /proc/loadavg)$note"
  done
  read -r judged scan own plain step walk < <(cold_medians "$work/rounds" "$work/disturbed")
  if ((plain < own)); then faster=$plain name="plain walk"; else faster=$own name="program's walk"; fi
  r=$(ratio "$scan" "$faster")
  if [ "$scan_goal" = - ]; then
    echo "$home_label, $label: scan / $name = $r"
  else
    echo "$home_label, $label: scan / $name = $r (goal at most $scan_goal: $(cold_verdict "$r" "$scan_goal" "$judged"))"
  fi
  r=$(ratio "$((step - walk))" "$walk")
  if [ "$judging_goal" = - ]; then
    echo "$home_label, $label ($(cold_rounds_said "$judged" "$count")): App Caches step $(home_ms "$step")," \
      "walk of its folder $(home_ms "$walk"), judging / walk = $r"
  else
    echo "$home_label, $label ($(cold_rounds_said "$judged" "$count")): App Caches step $(home_ms "$step")," \
      "walk of its folder $(home_ms "$walk"), judging / walk = $r (goal at most $judging_goal: $(cold_verdict "$r" "$judging_goal" "$judged"))"
  fi
}
