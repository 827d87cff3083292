# Shared by the scripts: where things live and how a build folder is configured.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
source "$root/scripts/figures.sh"

# The compiler cache rewrites paths below the checkout as relative ones and leaves the build folder's
# own path out of the hash, so a fresh clone in another folder reuses the objects built here.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

# Clang compiles this code about a third faster than GCC, and the sanitizer build twice as fast.
export CXX=${CXX:-clang++}

# cpu_seconds <pid>: the CPU time (user + system, seconds) of the processes that shell has waited
# for so far.
cpu_seconds() { children_cpu_seconds "/proc/$1/stat" "$(getconf CLK_TCK)"; }

configure() { # configure <build dir> <cmake args...>
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
}
