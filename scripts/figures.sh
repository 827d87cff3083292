# Every awk program of the scripts and benchmark comparisons, one function each, sourced by them.
# Debian installs mawk as `awk`, and a desktop that pulls GNU awk in gets gawk there instead; the two
# differ where it matters here: gawk refuses its own builtins' names (load, and, or, xor, ...) as
# variables, and mawk prints a whole number past 2^31 as 2.14748e+09 and caps printf's %d there. So
# whole numbers are printed with %.0f, never print or %d, and Tests/Scripts/awk-figures.sh runs
# every function here under both awks on sample input and wants the same lines. A script that needs
# another awk program adds it here, with its case in that test; the test refuses awk anywhere else.

# --- Figures of numbers ---

# median: of the numbers on standard input, one a line, the middle one (of an even count, the lower
# of the two in the middle).
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# median_averaged: the same, an even count giving the mean of the two in the middle.
median_averaged() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR % 2) { print v[(NR + 1) / 2]; exit }
    m = (v[NR / 2] + v[NR / 2 + 1]) / 2
    if (m == int(m)) printf "%.0f\n", m; else print m }'
}
# lowest_and_highest: "<lowest> <highest>" of the numbers on standard input.
lowest_and_highest() { sort -g | awk 'NR == 1 { low = $1 } { high = $1 } END { print low, high }'; }
# ratio <a> <b> [decimals, 2]: a / b.
ratio() { awk -v a="$1" -v b="$2" -v format="%.${3:-2}f" 'BEGIN { printf format, a / b }'; }
# scaled <value> <divisor> <decimals> [suffix]: value / divisor, rounded, the suffix after it.
scaled() { awk -v value="$1" -v divisor="$2" -v format="%.$3f${4:-}" 'BEGIN { printf format, value / divisor }'; }
# seconds_to_ms <seconds...>: their sum in whole milliseconds.
seconds_to_ms() {
  awk -v list="$*" 'BEGIN { n = split(list, s, " "); for (i = 1; i <= n; i++) total += s[i]; printf "%.0f", total * 1000 }'
}
# verdict <value> <goal> [max|min]: "met" when the value is at most (max) or at least (min) the goal.
verdict() {
  awk -v value="$1" -v goal="$2" -v direction="${3:-max}" \
    'BEGIN { met = direction == "min" ? value >= goal : value <= goal; print met ? "met" : "NOT MET" }'
}
# above_goal_mark <value> <goal>: "  ABOVE GOAL" unless the value is under the goal.
above_goal_mark() { awk -v value="$1" -v goal="$2" 'BEGIN { print (value < goal) ? "" : "  ABOVE GOAL" }'; }
# column_of <n> <file>: the file's n-th column.
column_of() { awk -v column="$1" '{ print $column }' "$2"; }
# sum_of_columns <first> <second> <file>: the sum of two columns, a line each.
sum_of_columns() { awk -v first="$1" -v second="$2" '{ print $first + $second }' "$3"; }

# --- What the system's files say ---

# children_cpu_seconds <stat file> <clock ticks per second>: the CPU time (user + system) of the
# children that process has waited for, in whole seconds.
children_cpu_seconds() { awk -v hz="$2" '{ printf "%.0f", ($16 + $17) / hz }' "$1"; }
# own_cpu_ticks <stat file>: the process's own CPU time (user + system) in clock ticks.
own_cpu_ticks() { awk '{ printf "%.0f\n", $14 + $15 }' "$1"; }
# resident_kib <status file>: the process's resident memory (VmRSS) in KiB.
resident_kib() { awk '/^VmRSS:/ { print $2 }' "$1"; }
# unwritten_kib <meminfo file>: the dirty pages and those being written, in KiB.
unwritten_kib() { awk '/^(Dirty|Writeback):/ { kib += $2 } END { printf "%.0f\n", kib }' "$1"; }
# read_counts <io file>: "<characters read> <bytes read from the disk>" of a process.
read_counts() { awk '/^rchar:/ { c = $2 } /^read_bytes:/ { d = $2 } END { print c, d }' "$1"; }
# sectors_read <diskstats file> <device...>: the sectors (of 512 bytes) read from those devices, by
# their names in the diskstats table (the third column; the sixth holds the sectors read).
sectors_read() {
  local file=$1
  shift
  awk -v names=" $* " 'index(names, " " $3 " ") { sectors += $6 } END { printf "%.0f\n", sectors }' "$file"
}
# sha256_rate: bytes per second from openssl speed's sha256 line on standard input (one block
# size, its figure in thousands of bytes).
sha256_rate() { awk '/^sha256/ { sub(/k$/, "", $2); printf "%.0f\n", $2 * 1000 }'; }
# provided_names <states>: from dpkg-query's "<status>|<provides>" lines on standard input, the
# Provides fields of the packages whose status matches the extended regular expression.
provided_names() { awk -F'|' -v states="$1" '$1 ~ states { print $2 }'; }

# --- Report lines of the comparisons ---

# console_median <benchmark>: "<wall> <cpu>" in ms of the benchmark's median among Google
# Benchmark's console lines on standard input (cases reported in milliseconds only).
console_median() { awk -v want="$1_median" '$1 == want && $3 == "ms" { printf "%.1f %.1f", $2, $4 }'; }
# console_only_run <benchmark>: "<wall> <cpu>" in ms of the benchmark's run among Google Benchmark's
# console lines on standard input, where it was run once (one repetition prints no aggregate).
console_only_run() { awk -v want="$1" '$1 == want && $3 == "ms" { printf "%.1f %.1f", $2, $4 }'; }
# read_from_disk <measure line>: 1 when the run read more than 1 MB from the disk (its sixth figure).
read_from_disk() { awk '{ print ($6 > 1000000) ? 1 : 0 }' <<<"$1"; }
# joined_sets: "<set id><tab><path>" lines on standard input become one line per set, its paths
# sorted and tab-separated, the lines sorted.
joined_sets() {
  sort -t$'\t' -k1,1n -k2 |
    awk -F'\t' '$1 != last { if (line != "") print line; line = $2; last = $1; next } { line = line "\t" $2 }
      END { if (line != "") print line }' | sort
}
# jdupes_sets <output> <folder>: jdupes' sets (full paths, sets separated by blank lines), their
# paths below the folder, as joined_sets gives them.
jdupes_sets() {
  awk -v prefix="$2/" 'BEGIN { id = 1 } /^$/ { id++; next } { print id "\t" substr($0, length(prefix) + 1) }' "$1" |
    joined_sets
}
# rdfind_sets <results file> <folder>: rdfind's sets (a line per file, the set's id negative for the
# later copies), their paths below the folder, as joined_sets gives them.
rdfind_sets() {
  awk -v prefix="$2/" '/^DUPTYPE/ { id = $2 < 0 ? -$2 : $2; name = $0
      for (i = 0; i < 7; i++) sub(/^[^ ]+ /, "", name)
      print id "\t" substr(name, length(prefix) + 1) }' "$1" | joined_sets
}
# removal_ratio_lines <median> <goal> <lowest> <highest> <unsteady factor> <load average>: the
# removal comparison's verdict, and a warning when its runs' ratios spread too far.
removal_ratio_lines() {
  awk -v r="$1" -v goal="$2" -v lo="$3" -v hi="$4" -v unsteady="$5" -v load_average="$6" 'BEGIN {
    printf "korvane / rm -rf = %.2f (median of the runs'"'"' ratios, from %.2f to %.2f; goal at most %.2f)%s\n",
      r, lo, hi, goal, (r <= goal) ? "" : "  ABOVE GOAL"
    if (hi > lo * unsteady)
      printf "  UNSTEADY: the highest ratio is %.1f times the lowest (load %s): the median is rough\n", hi / lo, load_average }'
}
# removal_cpu_line <median> <lowest> <highest>: the removal comparison's CPU time ratio.
removal_cpu_line() {
  awk -v r="$1" -v lo="$2" -v hi="$3" 'BEGIN {
    printf "CPU time (user + system): korvane / rm -rf = %.2f (median, from %.2f to %.2f)\n", r, lo, hi }'
}
# helper_cpu_line <ticks> <ticks per second> <seconds>: the tray helper's share of one core.
helper_cpu_line() {
  awk -v t="$1" -v hz="$2" -v s="$3" \
    'BEGIN { printf "helper CPU over %d s: %.3f %% of one core (goal: under 0.3 %%)\n", s, 100 * t / hz / s }'
}
# helper_memory_line <start KiB> <end KiB> <most KiB>: the tray helper's resident memory.
helper_memory_line() {
  awk -v a="$1" -v b="$2" -v m="$3" 'BEGIN { printf "helper resident memory: %.1f MB at start, %.1f MB at end, %.1f MB at most (goal: flat, end - start = %+.1f MB)\n", a / 1024, b / 1024, m / 1024, (b - a) / 1024 }'
}
