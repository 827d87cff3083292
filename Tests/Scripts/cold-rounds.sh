#!/usr/bin/env bash
# The scan comparisons' cold rounds (Benchmarks/page-cache.sh) beside other processes' reads: the
# machine's disk counter is a file here, which a stand-in round adds to as other processes would.
# A round that others disturbed is run again, one disturbed twice is marked and left out of the
# medians, and with every round disturbed the goal is not judged, never missed. Also that a
# command's reads counted by counting_reads (Benchmarks/disk-reads.sh) hold its children's.
# Usage: cold-rounds.sh
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$root/scripts/figures.sh"
source "$root/Benchmarks/disk-reads.sh"
source "$root/Benchmarks/page-cache.sh"
status=0
fail() { echo "$*"; status=1; }
expect() { # expect <what> <wanted> <got>
  [[ $2 == "$3" ]] || fail "$1: wanted '$2', got '$3'"
}

# counting_reads holds the characters a child read (cat's) and keeps its output and status.
head -c 300000 /dev/zero >"$work/file"
out=$(counting_reads "$work/io" cat "$work/file" | wc -c)
read -r chars _ < <(read_counts "$work/io")
expect "the child's output" 300000 "$out"
((chars >= 300000)) || fail "counting_reads counted $chars characters read, not the child's 300000"
counting_reads "$work/io" false && fail "counting_reads lost the command's status"

# The machine's counter and a stand-in round: each run adds the next figure of "$work/others" (MB
# other processes read meanwhile) to the counter and prints its run number.
machine_disk_bytes_read() { cat "$work/counter"; }
stand_in() {
  local runs others
  runs=$(($(cat "$work/runs") + 1))
  echo "$runs" >"$work/runs"
  others=$(sed -n "${runs}p" "$work/others")
  echo $(($(cat "$work/counter") + ${others:-0} * 1000000)) >"$work/counter"
  echo "run $runs"
}
round_with() { # round_with <MB others read in each run...>: the stand-in's cold_round output
  echo 0 >"$work/counter"
  echo 0 >"$work/runs"
  printf '%s\n' "$@" >"$work/others"
  cold_round "$work/io" stand_in
}

expect "a quiet disk" "run 1" "$(round_with 3)"
expect "others read once" "run 2" "$(round_with 200 0)"
disturbed=$(round_with 200 150)
expect "others read twice" $'run 2\ndisturbed 150 0' "$disturbed"
expect "the note" "; DISTURBED: other processes read 150 MB from the disks beside the round's 0 MB (twice), left out" \
  "$(disturbance_note "$disturbed")"
expect "a clean round's note" "" "$(disturbance_note "run 1")"

# The medians leave the disturbed rounds out; with every round disturbed, none is judged.
printf '10 100\n30 300\n' >"$work/clean"
printf '1000 1\n' >"$work/disturbed"
: >"$work/none"
expect "medians of the clean rounds" "2 10 100" "$(cold_medians "$work/clean" "$work/disturbed")"
expect "medians of every round, all disturbed" "0 1000 1" "$(cold_medians "$work/none" "$work/disturbed")"
expect "rounds said" "median of 2 of 3 rounds (1 disturbed, left out)" "$(cold_rounds_said 2 3)"
expect "rounds said, none disturbed" "median of 3" "$(cold_rounds_said 3 3)"
expect "a goal missed in clean rounds" "NOT MET" "$(cold_verdict 1.62 1.5 2)"
expect "a goal over disturbed rounds" \
  "DISTURBED, not judged: other processes read from the disks during every round" "$(cold_verdict 1.62 1.5 0)"
exit $status
