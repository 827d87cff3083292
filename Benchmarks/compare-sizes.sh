#!/usr/bin/env bash
# Allocated size of a large generated tree (hard links, sparse files, symbolic links, a deep
# node_modules part), warm cache: Korvane's measurement beside `du -s -B1` and gdu. Korvane counts
# what removing the tree frees, every entry's blocks with the folders' own, so its figure must equal
# du's. Each side's time is the best of 3 runs, the cache warmed by the two measurements whose
# bytes are compared first (about 30 s in all; gdu takes the longest). Usage: compare-sizes.sh <bench build>
set -euo pipefail
source "$(dirname "$0")/../scripts/figures.sh"
build=${1:?usage: compare-sizes.sh <bench build folder>}
tool="$build/bin/AllocatedSizeBenchmark"
tree="$("$build/bin/BenchmarkCacheFolder")/size-tree"
runs=3

entries=$("$tool" --generate "$tree")
echo "tree: $tree ($entries entries); each side the best of $runs runs over a warm cache;" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"

best_ns() { # the best wall time of $runs runs of "$@"
  local best=0 start end
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    if ((best == 0 || end - start < best)); then best=$((end - start)); fi
  done
  echo "$best"
}
ms() { scaled "$1" 1e6 1 " ms"; }

korvane_bytes=$("$tool" --bytes "$tree")
du_bytes=$(du -s -B1 "$tree" | cut -f1)
echo "bytes: korvane $korvane_bytes, du $du_bytes"
status=0
if ((korvane_bytes == du_bytes)); then
  echo "bytes agree: korvane = du"
else
  echo "BYTES DISAGREE: korvane - du = $((korvane_bytes - du_bytes))"
  status=1
fi

korvane_ns=$(best_ns "$tool" --bytes "$tree")
du_ns=$(best_ns du -s -B1 "$tree")
echo "korvane $(ms "$korvane_ns"), du $(ms "$du_ns"): du / korvane = $(ratio "$du_ns" "$korvane_ns")"
if command -v gdu >/dev/null; then
  gdu_ns=$(best_ns gdu -n -p -c -s --no-prefix "$tree")
  echo "gdu $(ms "$gdu_ns"): gdu / korvane = $(ratio "$gdu_ns" "$korvane_ns")"
else
  echo "gdu is not installed (scripts/setup installs it): compared with du only"
fi
exit $status
