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
  # Each offered line: its step, safety, selection, bytes, path and note, tab-separated; the path
  # is kept from the home on, so that one classification serves every user's home.
  runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/local/bin:/usr/bin:/bin \
    QT_QPA_PLATFORM=offscreen "$tool" --offered "$home" "${steps[@]}" 2>/dev/null |
    python3 -c '
import sys
home, user = sys.argv[1], sys.argv[2]
for line in sys.stdin:
    f = line.rstrip("\n").split("\t") + [""] * 6
    if f[1] == "warning":
        continue
    path = f[4][len(home) + 1:] if f[4].startswith(home + "/") else f[4]
    print("\t".join([user, path, f[1], f[2], f[3], f[5]]))
' "$home" "$user" >>"$all"
done
# classification.tsv: home (a user, or * for every home), item (its path from the home), class,
# program, why; lines beginning with # are comments. The first line naming the home wins.
python3 - "$classes" "$all" <<'EOF'
import sys
from collections import defaultdict

classes = {}
with open(sys.argv[1]) as table:
    for line in table:
        f = line.rstrip("\n").split("\t")
        if line.startswith("#") or len(f) < 3:
            continue
        classes.setdefault((f[0], f[1]), f[2])

items, ticks, size, tick_size = defaultdict(int), defaultdict(int), defaultdict(int), defaultdict(int)
records, record_ticks = defaultdict(int), defaultdict(int)
homes, missing, wrong, unclassified = [], [], [], []
with open(sys.argv[2]) as offered:
    for line in offered:
        user, item, safety, selection, size_text, note = (line.rstrip("\n").split("\t") + [""] * 6)[:6]
        ticked, size_bytes = selection == "ticked", int(size_text or 0)
        if user not in homes:
            homes.append(user)
        kind = classes.get((user, item), classes.get(("*", item), "unclassified"))
        for who in (user, "overall"):
            if kind == "rebuildable":
                items[who] += 1
                size[who] += size_bytes
                if ticked:
                    ticks[who] += 1
                    tick_size[who] += size_bytes
            elif kind == "record":
                records[who] += 1
                record_ticks[who] += ticked
        if kind == "rebuildable" and not ticked:
            missing.append("  %-8s %-48s %12d  %s" % (user, item, size_bytes, note))
        elif kind == "record" and ticked:
            wrong.append("  %-8s %s" % (user, item))
        elif kind not in ("rebuildable", "record"):
            unclassified.append("  %-8s %-48s %12d  %s  %s" % (user, item, size_bytes, "ticked" if ticked else "caution", note))

def percent(part, whole):
    return 100.0 * part / whole if whole else 100.0

for who in homes + ["overall"]:
    print("%-8s rebuildable items ticked %d / %d (%.1f %%), bytes %.1f %% of %.1f MB; records %d, ticked %d"
          % (who, ticks[who], items[who], percent(ticks[who], items[who]), percent(tick_size[who], size[who]),
             size[who] / 1e6, records[who], record_ticks[who]))
for title, lines in (("rebuildable items left caution:", missing), ("RECORDS TICKED:", wrong),
                     ("unclassified items (classify them in catalogue-homes/classification.tsv):", unclassified)):
    if lines:
        print(title)
        print("\n".join(lines))
EOF
