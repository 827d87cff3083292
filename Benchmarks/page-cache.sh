# Sourced by the scan comparisons: dropping the page cache for their cold rounds.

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
