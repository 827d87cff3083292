#!/usr/bin/env bash
# Runs every function of scripts/figures.sh on sample input under mawk and under gawk, each put
# first in PATH as `awk`, and wants from both the lines written below: Debian's `awk` is either,
# whichever a machine's packages pulled in. Then checks that no script or comparison runs awk
# anywhere else, so that each awk program they have is one this test runs. Usage: awk-figures.sh
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "$*"; status=1; }

# Sample files, as the system and the tools write them.
cat >"$work/stat" <<'SAMPLE'
4242 (bash) S 1 4242 4242 0 -1 4194560 900 5000 0 0 250 150 12345 6789 20 0 1 0 100 1000000 500
SAMPLE
printf 'Name:\tbash\nVmPeak:\t   10000 kB\nVmRSS:\t    4321 kB\nVmData:\t     100 kB\n' >"$work/status"
printf 'MemTotal:       16000000 kB\nDirty:              1234 kB\nWriteback:         4000000000 kB\nWritebackTmp:         99 kB\n' >"$work/meminfo"
printf 'rchar: 98765432109\nwchar: 10\nsyscr: 5\nread_bytes: 4096\nwrite_bytes: 0\n' >"$work/io"
printf '1 2 3 400 5 6\n' >"$work/columns"
cat >"$work/diskstats" <<'SAMPLE'
   7       0 loop0 5 0 80 0 0 0 0 0 0 0 0 0 0 0 0 0 0
 254       0 vda 110330 25191 4811018000 32223 103359 90200 13916424 234749 0 47916 290706 47048 90 4274872 15616 11791 8116
 254       1 vda1 110000 25000 4811000000 32000 103000 90000 13916000 234000 0 47000 290000 47000 90 4274000 15000 11000 8000
   8      16 sdb 20 0 1000 4 0 0 0 0 0 4 4 0 0 0 0 0 0
 253       0 zram0 7 0 56 0 0 0 0 0 0 0 0 0 0 0 0 0 0
SAMPLE
printf '/home/u/Documents/a b/x.txt\n/home/u/Documents/c.txt\n\n/home/u/Documents/z\n/home/u/Documents/y\n' >"$work/jdupes"
cat >"$work/rdfind" <<'SAMPLE'
# Automatically generated
# duptype id depth size device inode priority name
DUPTYPE_FIRST_OCCURRENCE 3 0 10 2049 11 1 /home/u/Documents/q r.txt
DUPTYPE_WITHIN_SAME_TREE -3 0 10 2049 12 1 /home/u/Documents/p.txt
DUPTYPE_FIRST_OCCURRENCE 7 0 20 2049 13 1 /home/u/Documents/m
DUPTYPE_WITHIN_SAME_TREE -7 0 20 2049 14 1 /home/u/Documents/k
# end of file
SAMPLE
cat >"$work/console" <<'SAMPLE'
screenSortChange/0/iterations:8_mean          41.2 ms         40.1 ms            3
screenSortChange/0/iterations:8_median        40.96 ms        39.04 ms           3
selectionRecount_median                        2.0 us          2.0 us            3
SAMPLE
cat >"$work/console-once" <<'SAMPLE'
screenSortChange/0/iterations:8               40.96 ms        39.04 ms            8
screenSortChange/0/iterations:8/extra          1.00 ms         1.00 ms            8
selectionRecount                                2.0 us          2.0 us       350000
SAMPLE
cat >"$work/openssl" <<'SAMPLE'
The 'numbers' are in 1000s of bytes per second processed.
type          65536 bytes
sha256         2345678.91k
SAMPLE
printf 'installed|awk, x-terminal\nnot-installed|gone\ntriggers-pending|mail-reader\nhalf-installed|half\n' >"$work/dpkg"

cases() {
  source "$root/scripts/figures.sh"
  printf '%s\n' 5 1 10 4 | median
  printf '%s\n' 3 1 2 | median
  printf '%s\n' 5 1 10 4 | median_averaged
  printf '%s\n' 0.950 1.100 0.900 | median_averaged
  printf '%s\n' 3000000000 3000000002 | median_averaged
  printf '%s\n' 1 2 | median_averaged
  printf '%s\n' 1.2 0.9 1e1 | lowest_and_highest
  echo "$(ratio 2 3) $(ratio 2 3 3) $(ratio 5000000000 2 0)"
  echo "$(scaled 1500000000 1e6 0 " ms") $(scaled 3000000000000 1000 0 " MB") $(scaled 5 1024 1)"
  echo "$(seconds_to_ms 1.234) $(seconds_to_ms 0.5 0.25) $(seconds_to_ms 3000000.5)"
  echo "$(verdict 1.2 1.3) $(verdict 1.4 1.3 max) $(verdict 2.6 2.5 min) $(verdict 2.4 2.5 min)"
  echo "[$(above_goal_mark 49.9 50)] [$(above_goal_mark 50 50)]"
  column_of 4 "$work/columns"
  sum_of_columns 2 3 "$work/columns"
  children_cpu_seconds "$work/stat" 100
  echo
  own_cpu_ticks "$work/stat"
  resident_kib "$work/status"
  unwritten_kib "$work/meminfo"
  read_counts "$work/io"
  sectors_read "$work/diskstats" vda sdb
  sectors_read "$work/diskstats" sd
  sha256_rate <"$work/openssl"
  provided_names '^(installed|triggers-pending|triggers-awaited)$' <"$work/dpkg"
  console_median screenSortChange/0/iterations:8 <"$work/console"
  echo
  echo "[$(console_median selectionRecount <"$work/console")]"
  console_only_run screenSortChange/0/iterations:8 <"$work/console-once"
  echo
  echo "[$(console_only_run screenSortChange/0/iterations:8 <"$work/console")] [$(console_only_run selectionRecount <"$work/console-once")]"
  echo "$(read_from_disk '1.0 0.5 0.4 1000 5 1000001') $(read_from_disk '1.0 0.5 0.4 1000 5 1000000')"
  jdupes_sets "$work/jdupes" /home/u/Documents
  rdfind_sets "$work/rdfind" /home/u/Documents
  removal_ratio_lines 1.05 1.10 0.70 1.20 1.5 "12.5"
  removal_ratio_lines 1.25 1.10 1.00 1.30 1.5 "0.5"
  removal_cpu_line 0.875 0.5 1.25
  helper_cpu_line 15 100 60
  helper_memory_line 40960 40448 41984
}

expected=$(cat <<'EXPECTED'
4
2
4.5
0.950
3000000001
1.5
0.9 1e1
0.67 0.667 2500000000
1500 ms 3000000000 MB 0.0
1234 750 3000000500
met NOT MET met NOT MET
[] [  ABOVE GOAL]
400
5
191
400
4321
4000001234
98765432109 4096
4811019000
0
2345678910
awk, x-terminal
mail-reader
41.0 39.0
[]
41.0 39.0
[] []
1 0
a b/x.txt	c.txt
y	z
k	m
p.txt	q r.txt
korvane / rm -rf = 1.05 (median of the runs' ratios, from 0.70 to 1.20; goal at most 1.10)
  UNSTEADY: the highest ratio is 1.7 times the lowest (load 12.5): the median is rough
korvane / rm -rf = 1.25 (median of the runs' ratios, from 1.00 to 1.30; goal at most 1.10)  ABOVE GOAL
CPU time (user + system): korvane / rm -rf = 0.88 (median, from 0.50 to 1.25)
helper CPU over 60 s: 0.250 % of one core (goal: under 0.3 %)
helper resident memory: 40.0 MB at start, 39.5 MB at end, 41.0 MB at most (goal: flat, end - start = -0.5 MB)
EXPECTED
)

for name in mawk gawk; do
  program=$(command -v "$name") || { fail "$name is not installed (scripts/setup installs both awks)"; continue; }
  mkdir "$work/$name"
  ln -s "$program" "$work/$name/awk"
  got=$(PATH="$work/$name:$PATH" cases 2>"$work/$name.errors") || fail "$name: a function failed"
  [[ -s $work/$name.errors ]] && fail "$name wrote: $(cat "$work/$name.errors")"
  if [[ $got != "$expected" ]]; then
    fail "$name gives other lines than expected:"
    diff <(echo "$expected") <(echo "$got") || true
  fi
done

# Every awk program of the scripts is one of figures.sh's functions: a line outside it that runs awk
# (a comment or the package list aside) is one this test does not run.
while IFS= read -r hit; do
  fail "awk outside scripts/figures.sh (add the program there, with its case here): $hit"
done < <(cd "$root" && grep -nE --exclude='*.txt' '(^|[^-_./[:alnum:]])(awk|[gm]awk)([[:space:]]|$)' scripts/* Benchmarks/*.sh Benchmarks/*/*.sh 2>/dev/null |
  grep -v '^scripts/figures.sh:' | grep -vE '^[^:]+:[0-9]+:[[:space:]]*#' || true)
exit $status
