#!/usr/bin/env bash
# The menu-bar helper at rest, as a desktop runs it: its CPU time and resident memory at the default
# sampling interval (5 s with no popover open) with its three default items (CPU, memory, SSD) shown
# by a tray. It runs on a private message bus, with settings of its own, under a virtual X server
# when one can be started, beside TrayHost (a tray's watcher and host built with the benchmarks),
# which registers the items and reads their icons, tooltips and menus whenever they change, as a
# panel does. KORVANE_TRAY_HOST=0 measures it with no tray (its items then shown nowhere). The
# measurement starts once the tray shows the three items (on a loaded machine that takes far longer
# than on an idle one: the script waits up to KORVANE_HELPER_START_SECONDS, 120, for the tray to
# start and as long again for the items) and the first
# samples have passed. Goals: under 0.3 % of one core, and memory flat (no growth from start to end).
# Usage: measure-helper.sh <bench build folder> [seconds]
set -euo pipefail
source "$(dirname "$0")/../scripts/figures.sh"
build=${1:?usage: measure-helper.sh <bench build folder> [seconds]}
seconds=${2:-60}
helper="$build/bin/KorvaneMenuBar"
host="$build/bin/TrayHost"
[[ -x $helper ]] || { echo "no helper at $helper"; exit 1; }
with_host=${KORVANE_TRAY_HOST:-1}
deadline=${KORVANE_HELPER_START_SECONDS:-120}

if [[ ${KORVANE_MEASURE_INNER:-} != 1 ]]; then
  export KORVANE_MEASURE_INNER=1
  if command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$0" "$@"
  fi
  # Without an X server no tray can show the items.
  export KORVANE_TRAY_HOST=0
  exec dbus-run-session -- env QT_QPA_PLATFORM=offscreen "$0" "$@"
fi

work=$(mktemp -d)
pid='' host_pid=''
finish() {
  [[ -n $pid ]] && { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  [[ -n $host_pid ]] && { kill "$host_pid" 2>/dev/null || true; wait "$host_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap finish EXIT

# The tray must be there before the helper starts: Qt looks for one when it makes the items.
if [[ $with_host == 1 ]]; then
  [[ -x $host ]] || { echo "no tray host at $host"; exit 1; }
  "$host" >"$work/host.txt" 2>&1 &
  host_pid=$!
  # A loaded machine starts the host as slowly as the helper: the same deadline holds for both.
  started=$SECONDS
  until grep -q '^ready' "$work/host.txt"; do
    if ! kill -0 "$host_pid" 2>/dev/null || ((SECONDS - started >= deadline)); then break; fi
    sleep 0.1
  done
  grep -q '^ready' "$work/host.txt" || { echo "the tray host did not start:"; cat "$work/host.txt"; exit 1; }
fi

mkdir "$work/config"
XDG_CONFIG_HOME=$work/config "$helper" >/dev/null 2>&1 &
pid=$!

ticks() { own_cpu_ticks "/proc/$pid/stat"; }
rss_kb() { resident_kib "/proc/$pid/status"; }
mb() { scaled "$1" 1024 1; }
hz=$(getconf CLK_TCK)

# shown_items: how many of the helper's items the tray has shown so far.
shown_items() { { grep '^shown ' "$work/host.txt" || true; } | sort -u | wc -l; }
if [[ $with_host == 1 ]]; then
  started=$SECONDS
  until (($(shown_items) >= 3)); do
    kill -0 "$pid" 2>/dev/null || { echo "the helper ended before the tray showed its items"; exit 1; }
    if ((SECONDS - started >= deadline)); then
      echo "the tray shows $(shown_items) of the helper's 3 items after $deadline s"
      exit 1
    fi
    sleep 0.2
  done
  echo "the tray showed the 3 items $((SECONDS - started)) s after the helper started"
fi
sleep 6 # the start-up's first samples are not the resting state
start_ticks=$(ticks)
start_rss=$(rss_kb)
max_rss=$start_rss
curve="$(mb "$start_rss")"
for ((elapsed = 5; elapsed <= seconds; elapsed += 5)); do
  sleep 5
  kill -0 "$pid" 2>/dev/null || { echo "the helper ended early"; exit 1; }
  now=$(rss_kb)
  ((now > max_rss)) && max_rss=$now
  ((elapsed % 60 == 0)) && curve+=" $(mb "$now")"
done
end_ticks=$(ticks)
end_rss=$(rss_kb)

if [[ $with_host == 1 ]]; then
  echo "with a tray host showing its items"
else
  echo "with no tray: its items are shown nowhere"
fi
helper_cpu_line "$((end_ticks - start_ticks))" "$hz" "$seconds"
helper_memory_line "$start_rss" "$end_rss" "$max_rss"
echo "resident memory at the start and each minute (MB): $curve"
if [[ $with_host == 1 ]]; then
  kill "$host_pid"
  wait "$host_pid" || true
  host_pid=''
  echo "what the tray read:"
  grep '^item' "$work/host.txt" | sed 's/^/  /'
fi
