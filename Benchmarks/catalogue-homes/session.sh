# Helpers the fill scripts source: naming their steps and running tools quietly; running a program
# of the desktop as a user would, then closing it as the user would (its window closed, or the
# program asked to quit) or ending it as a crash does (killed), so that the caches left are those of
# a clean quit or of a crash.
# Node fetches through the system's certificates, as npm is set to here.
export NODE_EXTRA_CA_CERTS=${NODE_EXTRA_CA_CERTS:-/etc/ssl/certs/ca-certificates.crt}
site=${KORVANE_SITE:-http://127.0.0.1:18431}
tls_site=${KORVANE_TLS_SITE:-https://127.0.0.1:18432}
tls_cert=${KORVANE_TLS_CERT:-/srv/kvtls/cert.pem}
files=${KORVANE_FILES:-$HOME/Documents}

# step <name>: says which step of a fill begins.
step() { echo "== $*"; }
# t <command...>: a tool run quietly, for T seconds at most (default 120), its failure let be: a
# registry this machine cannot reach makes a tool fail after it laid out its caches.
t() { timeout "${T:-120}" "$@" >/dev/null 2>&1 || true; }

# gui <seconds> <close|kill> <command...>: starts the program, lets it work, then ends it.
gui() {
  local wait=$1 how=$2 pid win
  shift 2
  echo "== $* ($how after ${wait}s)"
  "$@" >/dev/null 2>&1 &
  pid=$!
  sleep "$wait"
  local family
  family=$(descendants "$pid")
  if [ "$how" = kill ]; then
    kill -KILL "$pid" $family 2>/dev/null
  else
    for win in $(xdotool search --pid "$pid" 2>/dev/null) $(for p in $family; do xdotool search --pid "$p" 2>/dev/null; done); do
      wmctrl -i -c "$(printf '0x%08x' "$win")" 2>/dev/null
    done
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$pid" $family 2>/dev/null || break; sleep 1; done
    kill -TERM "$pid" $family 2>/dev/null
    sleep 3
    kill -KILL "$pid" $family 2>/dev/null
  fi
  wait "$pid" 2>/dev/null || true
}

# The processes a program started (a browser's children, an office suite's real program), which
# end with it as after a crash.
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    echo "$child"
    descendants "$child"
  done
}

# term <command...>: a terminal program driven through tmux as a user types; each further argument
# after "--" is a line typed into it.
term() {
  local session=kv$$ line
  local command=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do command+=("$1"); shift; done
  shift || true
  echo "== ${command[*]} (typed)"
  tmux new-session -d -s "$session" -x 160 -y 48 "${command[@]}"
  sleep 2
  for line in "$@"; do
    tmux send-keys -t "$session" "$line" Enter
    sleep 1
  done
  sleep 2
  tmux kill-session -t "$session" 2>/dev/null || true
}
