#!/usr/bin/env bash
# Fills the home of the user running it as a desktop user's is filled: browsers, mail, office,
# graphics, media, input methods, file managers, editors, chat and the like, each started, given a
# page or a file, then quit (a few killed, as after a crash). Run it inside an X session with a
# session bus, as the home's owner:
#   runuser -u USER -- env -i HOME=/home/USER PATH=/usr/bin:/bin USER=USER \
#     xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bash fill-desktop.sh
# A local web site (site-make.py, served on 127.0.0.1) stands for the web: the machine has no other.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/session.sh"
mkdir -p "$files" && cd "$files" || exit 1
python3 "$here/files-make.py" "$files"
openbox >/dev/null 2>&1 &
sleep 2

gui 25 close firefox-esr --new-instance "$site/page0.html" "$site/page1.html"
gui 25 kill firefox-esr --new-instance "$site/page2.html" "$site/page3.html"
gui 25 close chromium --no-first-run --password-store=basic "$site/page0.html" "$site/page2.html"
gui 20 kill chromium --no-first-run --password-store=basic "$site/page4.html"
gui 25 close epiphany-browser "$site/page1.html"
gui 20 kill epiphany-browser "$site/page3.html"
gui 30 close thunderbird
gui 25 close libreoffice --writer "$files/letter.odt"
gui 20 kill libreoffice --calc "$files/sheet.csv"
gui 30 close gimp --no-splash "$files/picture.png"
gui 25 close inkscape "$files/drawing.svg"
gui 15 close vlc --no-qt-privacy-ask "$files/clip.mkv"
gui 10 kill vlc "$files/tone.wav"
gui 10 close mpv --force-window=yes --loop-file=inf --save-position-on-quit "$files/clip.mkv"
gui 10 close totem "$files/clip.mkv"
gui 10 close ibus-daemon --xim
gui 10 close fcitx5
gui 15 close gedit "$files/note.txt"
gui 10 close mousepad "$files/note.txt"
gui 10 close evince "$files/letter.pdf"
gui 10 close eog "$files/picture.png"
gui 10 close ristretto "$files/picture.png"
gui 15 close gthumb "$files"
gui 20 close shotwell
gui 15 close rhythmbox
gui 10 close audacious "$files/tone.wav"
gui 10 close transmission-gtk
gui 10 close hexchat
gui 10 close pidgin
gui 10 close geany "$files/note.txt"
gui 20 close liferea
gui 15 close claws-mail
gui 25 close nautilus "$files"
gui 10 close thunar "$files"
gui 10 close pcmanfm "$files"
gui 10 close xfce4-terminal
gui 10 close keepassxc
gui 10 close filezilla
gui 10 close remmina
gui 15 close audacity "$files/tone.wav"
gui 10 close sqlitebrowser
gui 15 close gnumeric "$files/sheet.csv"
gui 10 close abiword "$files/note.txt"
gui 25 close darktable "$files/picture.png"
gui 10 close zathura "$files/letter.pdf"
gui 10 close qpdfview "$files/letter.pdf"
gui 10 close gnome-calculator
gui 10 close sxiv "$files/picture.png"
gui 10 close feh "$files/picture.png"
gui 15 close copyq
gui 15 close emacs "$files/note.txt"
gui 10 close xterm
gui 40 close calibre --with-library "$HOME/Calibre Library"
gui 30 close evolution
gui 25 close gnome-software
gui 20 close gnome-maps
gui 15 close gnome-weather
gui 20 close quodlibet
gui 15 close celluloid "$files/clip.mkv"
gui 10 close parole "$files/clip.mkv"
gui 10 close file-roller
gui 15 close baobab "$files"
gui 10 close gnome-text-editor "$files/note.txt"
gui 10 close gnome-font-viewer
gui 10 close atril "$files/letter.pdf"
gui 20 close deluge-gtk
gui 15 close gpodder
# Painting, photo and note programs, a music tagger and player, a documentation browser, a git
# viewer, a chat client, an e-book reader, a screenshot tool, outliners and a diagram editor.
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
# Wine's first start makes its prefix; without a network it offers no engine downloads.
WINEDLLOVERRIDES="mscoree,mshtml=" gui 60 close wine notepad "$files/note.txt"

# Terminal programs, typed into as a user would.
term bash -- "cd $files" "ls" "echo hello" "exit"
term zsh -f -- "cd $files" "ls" "exit"
term fish -- "cd $files" "ls" "exit"
term vim "$files/note.txt" -- "Goadded" "Escape" ":wq"
term nvim "$files/note.txt" -- "Goadded again" ":wq"
term mc -- "F10"
term ranger "$files" -- "q"
term w3m "$site/page1.html" -- "q" "y"
term lynx -accept_all_cookies "$site/page2.html" -- "q" "y"
term htop -- "q"
term python3 -- "print(1+1)" "exit()"
command -v newsboat >/dev/null && { printf '%s\n' "$site/feed.xml" >"$files/urls"; newsboat -u "$files/urls" -x reload >/dev/null 2>&1; }
yt-dlp --no-progress -o "$files/%(title)s.%(ext)s" "$site/clip.mkv" >/dev/null 2>&1
for place in "$files" /usr/share /etc "$HOME"; do zoxide add "$place" 2>/dev/null; done
true
