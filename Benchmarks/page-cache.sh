# Sourced by the scan comparisons: dropping the page cache for their cold rounds, and running a round
# again when other processes read from the disks meanwhile.

# The page cache is written back and dropped as root, or through sudo when it asks no password.
drop_page_cache() {
  if ((EUID == 0)); then
    sync && echo 3 >/proc/sys/vm/drop_caches
  else
    sudo -n sh -c 'sync && echo 3 >/proc/sys/vm/drop_caches'
  fi
}
# cold_refusal <rounds>: why that many cold rounds cannot be measured (dropping the cache once to
# learn it), or nothing when they can.
cold_refusal() {
  local error
  if (($1 <= 0)); then
    echo "KORVANE_SCAN_COLD_RUNS is $1"
  elif ((EUID != 0)) && ! { command -v sudo >/dev/null && sudo -n true 2>/dev/null; }; then
    echo "the page cache can only be dropped by root (run as root, or with sudo that asks no password)"
  elif ! error=$(drop_page_cache 2>&1); then
    echo "dropping the page cache failed (${error##*: })"
  fi
}

# cold_round <io file> <command...>: one cold round, the command dropping the page cache before each
# of its runs and printing its figures on one line. Other processes' reads from the disks slow the
# round's own (dropping the cache makes every process on the machine read again what it uses), so a
# round during which they read more than a twentieth of what the round read, and more than 8 MB, is
# run once more. Prints the round's line and, when it was disturbed both times, a second line:
# "disturbed <MB the other processes read> <MB the round read>". Needs disk-reads.sh.
cold_round() {
  local io=$1 try before line own others
  shift
  for try in 1 2; do
    before=$(machine_disk_bytes_read)
    line=$(counting_reads "$io" "$@") || return 1
    read -r _ own < <(read_counts "$io")
    others=$(($(machine_disk_bytes_read) - before - own))
    if ((others <= 8 * 1024 * 1024 || others * 20 <= own)); then
      echo "$line"
      return 0
    fi
  done
  echo "$line"
  echo "disturbed $((others / 1000000)) $((own / 1000000))"
}

# disturbance_note <cold_round output>: what the round's line adds when the round was disturbed both
# times, or nothing.
disturbance_note() {
  local last=${1##*$'\n'} others own
  [[ $last == disturbed\ * ]] || return 0
  read -r _ others own <<<"$last"
  echo "; DISTURBED: other processes read $others MB from the disks beside the round's $own MB (twice), left out"
}

# cold_medians <clean rounds file> <disturbed rounds file>: "<rounds judged by> <median of each
# column...>" over the rounds that had the disks to themselves, or over every round (judged by
# none) when no round did.
cold_medians() {
  local from=$1 judged columns column medians=()
  judged=$(wc -l <"$1")
  ((judged > 0)) || from=$2
  read -ra columns <"$from"
  for ((column = 1; column <= ${#columns[@]}; column++)); do
    medians+=("$(column_of "$column" "$from" | median)")
  done
  echo "$judged ${medians[*]}"
}

# cold_rounds_said <rounds judged by> <rounds>: how many rounds the medians are of.
cold_rounds_said() {
  if (($1 == $2)); then
    echo "median of $2"
  elif (($1 > 0)); then
    echo "median of $1 of $2 rounds ($(($2 - $1)) disturbed, left out)"
  else
    echo "median of $2 rounds, every one disturbed"
  fi
}

# cold_verdict <ratio> <goal> <rounds judged by>: the verdict, or none when every round was
# disturbed: other processes' reads say nothing of the goal.
cold_verdict() {
  if (($3 > 0)); then
    verdict "$1" "$2"
  else
    echo "DISTURBED, not judged: other processes read from the disks during every round"
  fi
}
