#!/usr/bin/env bash
# What the judge ticks on homes filled by real programs: each home is scanned as its owner
# (WholeScanBenchmark --offered, App Caches unless KORVANE_COVERAGE_STEPS names other steps), each
# offered item looked up in the hand-made classification (catalogue-homes/classification.tsv:
# rebuildable, the program makes it again; record, the user's data), and the figures printed per
# home and overall: ticked rebuildable items and bytes, records ticked (which must be none), and the
# rebuildable items left caution with their notes (the writers the catalogue still misses). An item
# the classification does not name is listed as unclassified: classify it by hand before reading
# the figures. catalogue-homes/README.md says how the homes are filled.
# Usage: catalogue-coverage.sh <build folder> USER...   (as root: each home is scanned as its owner)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: catalogue-coverage.sh <build folder> USER...}
shift
tool=$(cd "$build" && pwd)/bin/WholeScanBenchmark
classes="$here/catalogue-homes/classification.tsv"
read -r -a steps <<<"${KORVANE_COVERAGE_STEPS:-appCaches}"
all=$(mktemp)
trap 'rm -f "$all"' EXIT
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
for user in "$@"; do
  home=$(getent passwd "$user" | cut -d: -f6)
  runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/local/bin:/usr/bin:/bin \
    QT_QPA_PLATFORM=offscreen "$tool" --offered "$home" "${steps[@]}" 2>/dev/null |
    awk -F'\t' -v home="$home" -v user="$user" 'BEGIN { OFS = "\t" }
      $2 != "warning" { path = $5; if (index(path, home "/") == 1) path = substr(path, length(home) + 2); print user, path, $2, $3, $4, $6 }' >>"$all"
done
# classification.tsv: home (a user, or * for every home), item (its path from the home), class,
# program, why; lines beginning with # are comments. The first line naming the home wins.
awk -F'\t' '
  FNR == NR { if ($0 !~ /^#/ && NF >= 3) { key = $1 SUBSEP $2; if (!(key in class)) { class[key] = $3; program[key] = $4 } } next }
  {
    user = $1; item = $2; safety = $3; ticked = ($4 == "ticked"); bytes = $5; note = $6
    key = user SUBSEP item
    if (!(key in class)) key = "*" SUBSEP item
    c = (key in class) ? class[key] : "unclassified"
    homes[user] = 1
    if (c == "rebuildable") {
      items[user]++; size[user] += bytes; allItems++; allSize += bytes
      if (ticked) { ticks[user]++; tickSize[user] += bytes; allTicks++; allTickSize += bytes }
      else missing = missing sprintf("  %-8s %-48s %12d  %s\n", user, item, bytes, note)
    } else if (c == "record") {
      records[user]++; allRecords++
      if (ticked) { recordTicks[user]++; allRecordTicks++; wrong = wrong sprintf("  %-8s %s\n", user, item) }
    } else {
      unclassified = unclassified sprintf("  %-8s %-48s %12d  %s  %s\n", user, item, bytes, ticked ? "ticked" : "caution", note)
    }
  }
  function line(name, n, t, b, tb, r, rt) {
    printf "%-8s rebuildable items ticked %d / %d (%.1f %%), bytes %.1f %% of %.1f MB; records %d, ticked %d\n", name, t, n, n ? 100 * t / n : 100, b ? 100 * tb / b : 100, b / 1e6, r, rt
  }
  END {
    for (user in homes) line(user, items[user], ticks[user], size[user], tickSize[user], records[user], recordTicks[user])
    line("overall", allItems, allTicks, allSize, allTickSize, allRecords, allRecordTicks)
    if (missing != "") printf "rebuildable items left caution:\n%s", missing
    if (wrong != "") printf "RECORDS TICKED:\n%s", wrong
    if (unclassified != "") printf "unclassified items (classify them in catalogue-homes/classification.tsv):\n%s", unclassified
  }' "$classes" "$all"
