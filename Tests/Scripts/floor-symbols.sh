#!/bin/sh
# The engine's floors link only downward: no floor's library needs a symbol that only a floor above
# it, or another room of its own floor, defines (a class of a lower floor whose functions a room
# above defines, say). The include check cannot see that: the defining file includes downward.
#
#   floor-symbols.sh RANK:ARCHIVE...   (RANK: 0 for the ground floor, rooms of one floor share one)
#
# Prints each symbol that points the wrong way, with the archives that need and define it, and
# ends with status 1 when there is one.
set -eu

if [ "$#" -eq 0 ]; then
  echo "usage: floor-symbols.sh RANK:ARCHIVE..." >&2
  exit 2
fi

listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
for floor in "$@"; do
  rank=${floor%%:*}
  archive=${floor#*:}
  [ -f "$archive" ] || { echo "no archive $archive" >&2; exit 2; }
  # POSIX format: name, type, and for a defined symbol its value. Weak symbols (inline functions,
  # templates) may be defined by every floor that uses them, so only strong definitions count.
  nm -g -P "$archive" 2>/dev/null | awk -v rank="$rank" -v archive="$archive" '
    NF >= 2 && $2 == "U" { print "U", rank, archive, $1 }
    NF >= 2 && $2 ~ /^[TDBR]$/ { print "D", rank, archive, $1 }' >>"$listing"
done

faults=$(awk '
  $1 == "D" { definedIn[$4] = $3; definedRank[$4] = $2 }
  $1 == "U" { needs[++n] = $4; needRank[n] = $2; needArchive[n] = $3 }
  END {
    for (i = 1; i <= n; i++) {
      symbol = needs[i]
      if (!(symbol in definedIn) || definedIn[symbol] == needArchive[i]) continue
      if (definedRank[symbol] + 0 >= needRank[i] + 0 && !seen[symbol, needArchive[i]]++)
        print needArchive[i] " needs " symbol ", defined in " definedIn[symbol]
    }
  }' "$listing" | sort)

if [ -n "$faults" ]; then
  echo "Symbols a floor takes from a floor above it or from another room of its own floor:"
  if command -v c++filt >/dev/null 2>&1; then
    printf '%s\n' "$faults" | c++filt
  else
    printf '%s\n' "$faults"
  fi
  exit 1
fi
