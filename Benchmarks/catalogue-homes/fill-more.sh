#!/usr/bin/env bash
# Adds to the desktop home (after fill-desktop.sh) the desktop programs tried since: a raw photo
# editor, painting and note programs, a music tagger and player, a documentation browser, a git
# viewer, a chat client, an e-book reader, a screenshot tool, outliners and a diagram editor, each
# started, given a file, then quit. Run it as fill-desktop.sh is (its head says how):
#   runuser -u USER -- env -i HOME=/home/USER PATH=/usr/bin:/bin USER=USER \
#     xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bash fill-more.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/session.sh"
mkdir -p "$files" && cd "$files" || exit 1
python3 "$here/files-make.py" "$files"
openbox >/dev/null 2>&1 &
sleep 2

gui 25 close rawtherapee "$files"
gui 15 close mypaint "$files/picture.png"
gui 15 close xournalpp "$files/letter.pdf"
gui 20 close picard "$files/tone.wav"
gui 15 close gnome-music
gui 15 close zeal
mkdir -p "$HOME/src/notes-repo" && cd "$HOME/src/notes-repo" && { [ -d .git ] || { git init -q . && cp "$files/note.txt" . &&
  git add . && git -c user.email=kv@example.invalid -c user.name=kv commit -qm notes; }; } && cd "$files"
gui 15 close gitg "$HOME/src/notes-repo"
gui 20 close gajim
gui 15 close foliate
gui 10 close flameshot
gui 15 close zim
gui 15 close cherrytree
gui 10 close retext "$files/note.txt"
gui 10 close dia "$files/drawing.svg"
gui 10 close gpick
gui 10 close simple-scan
true
