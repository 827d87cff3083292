#!/usr/bin/env bash
# Fills a home whose owner moved records into the caches folder, as many public dotfiles do
# (XDG_CACHE_HOME for zoxide's database, newsboat's cache-file, fasd's data, mpv's watch_later, the
# shell's history, less's, Node's REPL's), then uses those programs and a few others, several of
# them killed as a crash ends them. Run it as fill-desktop.sh is run (X session and session bus).
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/session.sh"
mkdir -p "$files" && python3 "$here/files-make.py" "$files"
c=$HOME/.cache
mkdir -p "$c/bash" "$c/less" "$c/newsboat" "$c/mpv" "$HOME/.config/mpv" "$HOME/.newsboat" \
  "$c/vim/undo" "$c/vim/swap" "$c/vim/backup" "$c/zsh"
cat >"$HOME/.profile" <<'PROFILE'
export XDG_CACHE_HOME="$HOME/.cache"
export _ZO_DATA_DIR="$XDG_CACHE_HOME/zoxide"
export _FASD_DATA="$XDG_CACHE_HOME/fasd"
export HISTFILE="$XDG_CACHE_HOME/bash/history"
export LESSHISTFILE="$XDG_CACHE_HOME/less/history"
export NODE_REPL_HISTORY="$XDG_CACHE_HOME/node_repl_history"
export SQLITE_HISTORY="$XDG_CACHE_HOME/sqlite_history"
export PYTHONPYCACHEPREFIX="$XDG_CACHE_HOME/pycache"
export MYPY_CACHE_DIR="$XDG_CACHE_HOME/mypy"
[ -n "$BASH_VERSION" ] && [ -f "$HOME/.bashrc" ] && . "$HOME/.bashrc"
PROFILE
grep -q "zoxide init" "$HOME/.bashrc" 2>/dev/null || cat >>"$HOME/.bashrc" <<'BASHRC'
eval "$(zoxide init bash)"
eval "$(fasd --init auto)"
BASHRC
cat >"$HOME/.vimrc" <<'VIMRC'
set undofile undodir=~/.cache/vim/undo//
set directory=~/.cache/vim/swap// backup backupdir=~/.cache/vim/backup//
VIMRC
cat >"$HOME/.zshrc" <<'ZSHRC'
HISTFILE=~/.cache/zsh/history
SAVEHIST=1000
HISTSIZE=1000
autoload -Uz compinit && compinit -d ~/.cache/zsh/zcompdump-$ZSH_VERSION
ZSHRC
echo "cache-file ~/.cache/newsboat/cache.db" >"$HOME/.newsboat/config"
echo "$site/feed.xml" >"$HOME/.newsboat/urls"
echo "watch-later-directory=~/.cache/mpv/watch_later" >"$HOME/.config/mpv/mpv.conf"
source "$HOME/.profile"
openbox >/dev/null 2>&1 &
sleep 2

gui 20 kill firefox-esr --new-instance "$site/page0.html" "$site/page4.html"
gui 20 kill chromium --no-first-run --password-store=basic "$site/page1.html"
gui 20 close epiphany-browser "$site/page2.html"
gui 10 close mpv --force-window=yes --loop-file=inf --save-position-on-quit "$files/clip.mkv"
gui 10 kill vlc "$files/clip.mkv"
gui 15 kill gimp --no-splash "$files/picture.png"
gui 15 close inkscape "$files/drawing.svg"
gui 15 close gedit "$files/note.txt"
gui 10 close evince "$files/letter.pdf"
gui 15 close copyq
gui 20 kill thunderbird
gui 20 close libreoffice --writer "$files/letter.odt"
newsboat -x reload >/dev/null 2>&1
rofi -show drun >/dev/null 2>&1 &
rofi_pid=$!
sleep 6 && xdotool key Escape && sleep 1 && kill "$rofi_pid" 2>/dev/null
rofi -show run >/dev/null 2>&1 &
rofi_pid=$!
sleep 5 && xdotool type --delay 50 xcalc && xdotool key Return && sleep 3 && kill "$rofi_pid" 2>/dev/null
term bash -l -- "cd $files" "cd /usr/share" "cd /etc" "z share" "ls | less" "q" "exit"
term node -- "1 + 1" ".exit"
term sqlite3 "$files/data.db" -- "create table t(x);" ".quit"
term erl -kernel shell_history enabled -- "1 + 1." "q()."
term fish -- "cd $files" "exit"
term vim "$files/note.txt" -- "Goa line saved" "Escape" ":w" "Goa line not saved yet" "Escape"
term zsh -- "cd $files" "ls" "echo done" "exit"
term nvim "$files/note.txt" -- "Goline" ":wq"
mkdir -p "$HOME/src/go" && cd "$HOME/src/go" && printf 'package main\n\nfunc main() {}\n' >main.go &&
  { [ -f go.mod ] || go mod init example.invalid/m >/dev/null 2>&1; } && go build ./... >/dev/null 2>&1
mkdir -p "$HOME/src/js" && cd "$HOME/src/js" && { [ -f package.json ] || npm init -y >/dev/null 2>&1; } && timeout 120 npm install is-number >/dev/null 2>&1
timeout 60 corepack pnpm --version >/dev/null 2>&1
printf 'def f(x):\n    return x\n' >"$HOME/src/a.py" && pylint "$HOME/src/a.py" >/dev/null 2>&1
mypy "$HOME/src/a.py" >/dev/null 2>&1
python3 -c "import json, email.parser, http.client, sqlite3" >/dev/null 2>&1
yt-dlp --no-progress -o "$files/%(title)s.%(ext)s" "$site/clip.mkv" >/dev/null 2>&1
true
