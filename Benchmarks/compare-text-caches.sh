#!/usr/bin/env bash
# The complete scan over a home whose caches hold text (TextCacheHomeFixture.h: about 100,000 text
# files of deno's, node-gyp's, the TypeScript typings installer's and corepack's caches, fish's
# generated completions, oh-my-zsh's and zsh's), beside the walks of the same tree, and the App
# Caches step alone beside a walk of its folder (home/.cache); each run in a fresh process, medians
# of the rounds (home-rounds.sh).
#   warm   KORVANE_SCAN_RUNS rounds (default 5) after one that fills the page cache: the scan held
#          to at most 1.5 times the faster walk, the App Caches step to 1.2 times its folder's walk
#          (what it spends past the walk, its judging, to 0.2 times the walk)
#   cold   KORVANE_SCAN_COLD_RUNS rounds (default 3), the page cache dropped before every run (root,
#          or sudo that asks no password): the scan held to at most 1.5 times the faster cold walk
# A cold round during which other processes read from the disks (more than a twentieth of what the
# round read) is run once more, and left out of the medians when it was disturbed again.
# Usage: compare-text-caches.sh <bench build folder>
set -euo pipefail
source "$(dirname "$0")/home-rounds.sh"
home_prepare "${1:?usage: compare-text-caches.sh <bench build folder>}" text-cache-home --generate-text-caches "home of text caches"
home_rounds warm warm on "$runs" 1.5 0.2
home_cold_measurable || exit 0
home_rounds cold cold on "$cold_runs" 1.5 -
