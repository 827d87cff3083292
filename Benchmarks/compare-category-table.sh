#!/usr/bin/env bash
# The category screen over 100,000 candidates, each measured change beside its goal: every rebuild
# of the table (a sort, filter or search change, through the whole screen to the repainted rows)
# under 50 ms, a selection click under 16 ms. Medians of repeated runs; wall and CPU time both
# shown, since a shared machine stretches wall time. The index the rebuilds read is prepared on a
# worker after each scan result; its time is shown too, with the first sort made without it.
# Sizes: 100,000 candidates; each case repeated KORVANE_TABLE_RUNS times (3; at least 1, where the
# figures are the one run's own rather than a median), each repetition a fixed count of changes (8
# per sort, 30 filter and search changes, 300 clicks, 5 unprepared sorts) over a screen made once
# per repetition: about 40 s.
# Usage: compare-category-table.sh <bench build folder>
set -euo pipefail
source "$(dirname "$0")/../scripts/figures.sh"
build=${1:?usage: compare-category-table.sh <bench build folder>}
tool="$build/bin/CategoryListBenchmark"
runs=${KORVANE_TABLE_RUNS:-3}
if ! [[ $runs =~ ^[0-9]+$ ]] || ((10#$runs < 1)); then
  echo "every line: NOT MEASURED (KORVANE_TABLE_RUNS=$runs: the repetitions are a whole number, at least 1)"
  exit 1
fi
runs=$((10#$runs))
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

if ((runs == 1)); then
  taken="one repetition (its own figures: one run has no median)"
else
  taken="medians of $runs repetitions"
fi
echo "candidates: 100,000 in one category; $taken, each of 8 sort changes per order," \
  "30 filter and 30 search changes, 300 clicks, 5 unprepared sorts; load average $(cut -d' ' -f1-3 /proc/loadavg)"
# Console lines: name, wall time, unit, CPU time, unit, ... (every case here reports milliseconds).
results=$("$tool" --benchmark_filter='^(screen|selectionRecount|indexPreparation|rebuildAfterSortChange/3/0/)' \
  --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true --benchmark_color=false 2>/dev/null)

# name → "wall cpu" in milliseconds: the median of the repetitions, or the run itself where there
# was one, for which Google Benchmark prints no aggregate.
median_of() {
  if ((runs == 1)); then console_only_run "$1" <<<"$results"; else console_median "$1" <<<"$results"; fi
}

status=0
line() { # line <benchmark> <what> <goal ms or empty>
  local wall cpu
  read -r wall cpu <<<"$(median_of "$1")"
  if [[ -z $wall ]]; then
    echo "$2: NOT MEASURED ($1)"
    status=1
    return
  fi
  if [[ -n ${3:-} ]]; then
    local verdict
    verdict=$(above_goal_mark "$wall" "$3")
    echo "$2: ${wall} ms (CPU ${cpu} ms; goal under $3 ms)$verdict"
  else
    echo "$2: ${wall} ms (CPU ${cpu} ms)"
  fi
}

line screenSortChange/0/iterations:8 "rebuild after the sort changes to largest" 50
line screenSortChange/1/iterations:8 "rebuild after the sort changes to oldest" 50
line screenSortChange/2/iterations:8 "rebuild after the sort changes to newest" 50
line screenSortChange/3/iterations:8 "rebuild after the sort changes to name" 50
line screenFilterChange/iterations:30 "rebuild after a filter change" 50
line screenSearchChange/iterations:30 "rebuild after a search change" 50
line screenSelectionClick/iterations:300 "selection click" 16
line selectionRecount "answers after the selection is replaced as a whole (every candidate looked up)"
line indexPreparation "index of the candidates, on a worker after each scan result"
line rebuildAfterSortChange/3/0/iterations:5 "rows sorted by name before that index is ready"
exit $status
