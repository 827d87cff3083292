#!/usr/bin/env bash
# The menu-bar helper at rest: its CPU time and resident memory over a minute at the default
# sampling interval (5 s with no popover open) with its three default items (CPU, memory, SSD).
# It runs on a private message bus, with settings of its own, under a virtual X server when one
# can be started. Goals: under 0.3 % of one core, and memory flat (no growth from start to end).
# Usage: measure-helper.sh <bench build folder> [seconds]
set -euo pipefail
build=${1:?usage: measure-helper.sh <bench build folder> [seconds]}
seconds=${2:-60}
helper="$build/bin/KorvaneMenuBar"
[[ -x $helper ]] || { echo "no helper at $helper"; exit 1; }

if [[ ${KORVANE_MEASURE_INNER:-} != 1 ]]; then
  export KORVANE_MEASURE_INNER=1
  if command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$0" "$@"
  fi
  exec dbus-run-session -- env QT_QPA_PLATFORM=offscreen "$0" "$@"
fi

config=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$config"' EXIT
XDG_CONFIG_HOME=$config "$helper" >/dev/null 2>&1 &
pid=$!

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }
hz=$(getconf CLK_TCK)

sleep 6 # start-up and the first samples are not the resting state
start_ticks=$(ticks)
start_rss=$(rss_kb)
max_rss=$start_rss
for ((elapsed = 0; elapsed < seconds; elapsed += 5)); do
  sleep 5
  kill -0 "$pid" 2>/dev/null || { echo "the helper ended early"; exit 1; }
  now=$(rss_kb)
  ((now > max_rss)) && max_rss=$now
done
end_ticks=$(ticks)
end_rss=$(rss_kb)

awk -v t="$((end_ticks - start_ticks))" -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "helper CPU over %d s: %.3f %% of one core (goal: under 0.3 %%)\n", s, 100 * t / hz / s }'
awk -v a="$start_rss" -v b="$end_rss" -v m="$max_rss" \
  'BEGIN { printf "helper resident memory: %.1f MB at start, %.1f MB at end, %.1f MB at most (goal: flat, end - start = %+.1f MB)\n", a / 1024, b / 1024, m / 1024, (b - a) / 1024 }'
