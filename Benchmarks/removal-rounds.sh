# Sourced by the comparisons of a removal with rm -rf (compare-removal.sh, compare-cleanup.sh): the
# run on a tmpfs of its own, the timed rm -rf, and the runs of two removals of each side with their
# ratios and verdicts. The caller sets `work` (the work folder) and defines settle (what to wait for
# before each removal), make_copies (both sides' copies made, not measured), timed_korvane (sets
# k_wall and k_cpu, in ms) and timed_rm_copy (timed_rm of its copy), and sources figures.sh.

# private_tmpfs <NAME> <script> <bench build folder>: runs the script again inside a mount namespace
# of its own (a user namespace too when not root, so that the mount goes when the script ends), with
# a tmpfs mounted over $work for that run only, and exits with that run's status; inside, back to the
# user's own ids (the namespace's root stands for the user), as the program runs. Where no namespace
# can be made, says so and sets place=disk. The stages pass through KORVANE_<NAME>_STAGE (start,
# mount, run) and KORVANE_<NAME>_OWNER.
private_tmpfs() {
  local stage_variable="KORVANE_$1_STAGE" owner_variable="KORVANE_$1_OWNER" script=$2 build=$3
  local stage=${!stage_variable:-start} namespace status owner
  if [[ $stage == start ]]; then
    rm -rf "$work"
    mkdir -p "$work"
    if ((EUID == 0)); then
      namespace=(unshare --mount --propagation private)
    else
      namespace=(unshare --user --map-root-user --mount --propagation private)
    fi
    if "${namespace[@]}" true 2>/dev/null; then
      status=0
      "${namespace[@]}" env "$stage_variable=mount" "$owner_variable=$(id -u):$(id -g)" bash "$script" "$build" ||
        status=$?
      rmdir "$work" 2>/dev/null || true
      exit $status
    fi
    echo "no tmpfs: this system lets no mount namespace be made here ($("${namespace[@]}" true 2>&1 | head -1)); on the disk instead"
    place=disk
  fi
  if [[ $stage == mount ]]; then
    mount -t tmpfs -o mode=0755 "korvane-${1,,}" "$work"
    owner=${!owner_variable:-0:0}
    if [[ ${owner%%:*} != 0 ]]; then
      exec unshare --user --map-user="${owner%%:*}" --map-group="${owner##*:}" \
        env "$stage_variable=run" bash "$script" "$build"
    fi
  fi
}

# timed_rm <path...>: sets r_wall and r_cpu (user + system), in ms, of rm -rf of the paths, after
# settle.
timed_rm() {
  local times wall user system
  settle
  times=$(
    TIMEFORMAT='%3R %3U %3S'
    { time rm -rf "$@" 2>"$work/error.txt"; } 2>&1
  ) || { echo "FAILED: rm -rf $*"; cat "$work/error.txt"; exit 1; }
  read -r wall user system <<<"$times"
  r_wall=$(seconds_to_ms "$wall")
  r_cpu=$(seconds_to_ms "$user" "$system")
}

# removal_runs <runs> <what the lines begin with, or nothing>: each run makes both copies and removes
# them, then makes them again and removes them in the other order (korvane, rm -rf, rm -rf, korvane),
# so that a load rising or falling through the run weighs on both alike; after each pair,
# check_pair when the caller defines it. A line for each run; the runs' sums of the two removals
# in k_walls, r_walls, k_cpus and r_cpus, their ratios in ratios and cpu_ratios.
removal_runs() {
  local runs=$1 prefix=${2:+$2, } run order run_k run_r run_kc run_rc
  k_walls=() r_walls=() k_cpus=() r_cpus=() ratios=() cpu_ratios=()
  for ((run = 0; run < runs; run++)); do
    run_k=0 run_r=0 run_kc=0 run_rc=0
    for order in korvane rm; do
      make_copies
      if [[ $order == korvane ]]; then
        timed_korvane
        timed_rm_copy
      else
        timed_rm_copy
        timed_korvane
      fi
      if declare -F check_pair >/dev/null; then check_pair "$run"; fi
      run_k=$((run_k + k_wall)) run_r=$((run_r + r_wall)) run_kc=$((run_kc + k_cpu)) run_rc=$((run_rc + r_cpu))
    done
    ratios+=("$(ratio "$run_k" "$run_r" 3)") cpu_ratios+=("$(ratio "$run_kc" "$run_rc" 3)")
    k_walls+=("$run_k") r_walls+=("$run_r") k_cpus+=("$run_kc") r_cpus+=("$run_rc")
    printf '%srun %d: korvane %d ms (CPU %d ms), rm -rf %d ms (CPU %d ms), ratio %.2f; load %s\n' "$prefix" \
      $((run + 1)) "$run_k" "$run_kc" "$run_r" "$run_rc" "${ratios[-1]}" "$(cut -d' ' -f1 /proc/loadavg)"
  done
}

# removal_verdicts <goal> <unsteady factor>: the medians of removal_runs' ratios beside the goal,
# with a warning when they spread too far, and of their CPU time ratios.
removal_verdicts() {
  local low high cpu_low cpu_high
  read -r low high < <(printf '%s\n' "${ratios[@]}" | lowest_and_highest)
  read -r cpu_low cpu_high < <(printf '%s\n' "${cpu_ratios[@]}" | lowest_and_highest)
  removal_ratio_lines "$(printf '%s\n' "${ratios[@]}" | median_averaged)" "$1" "$low" "$high" "$2" \
    "$(cut -d' ' -f1 /proc/loadavg)"
  removal_cpu_line "$(printf '%s\n' "${cpu_ratios[@]}" | median_averaged)" "$cpu_low" "$cpu_high"
}

