# Sourced by the comparisons: what a run read from the disks itself, and what the whole machine read
# from them meanwhile. Needs scripts/figures.sh.

# counting_reads <io file> <command...>: runs the command (a program or a shell function), its output
# as it gives it, then writes to the file the I/O counters (/proc/<pid>/io) of the subshell that
# waited for it: they hold the reads of every process the command started and waited for.
counting_reads() {
  local file=$1
  shift
  (
    status=0
    "$@" || status=$?
    cat "/proc/$BASHPID/io" >"$file"
    exit "$status"
  )
}

# machine_disk_bytes_read: the bytes read so far from the machine's disks (/proc/diskstats), each
# disk once: a partition, a mapped or RAID device and a compressed swap in memory read through a
# disk or not at all, so only the devices with hardware below them (/sys/block/*/device) count.
machine_disk_bytes_read() {
  local disks=() disk
  for disk in /sys/block/*; do
    [ -e "$disk/device" ] && disks+=("${disk##*/}")
  done
  echo $(($(sectors_read /proc/diskstats "${disks[@]}") * 512))
}
