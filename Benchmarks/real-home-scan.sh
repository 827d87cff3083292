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
source "$(dirname "$0")/home-rounds.sh"
home_prepare "${1:?usage: real-home-scan.sh <bench build folder>}" real-home --generate-real "real-shaped home"
home_rounds warm warm on "$runs" - 1.0
home_cold_measurable || exit 0
home_rounds cold cold on "$cold_runs" 1.25 1.0
home_rounds "cold, one file at a time" cold off "$cold_runs" 1.5 1.5
