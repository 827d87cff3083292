#!/usr/bin/env bash
# Fills a home as a user of Qt and KDE programs fills it, with the lighter browsers (QtWebEngine's
# and WebKitGTK's), a mail client and music players beside them. Run it as fill-desktop.sh is run
# (X session and session bus).
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/session.sh"
mkdir -p "$files" && python3 "$here/files-make.py" "$files"
openbox >/dev/null 2>&1 &
sleep 2

gui 25 close falkon "$site/page0.html"
gui 20 kill falkon "$site/page2.html"
gui 25 close qutebrowser --basedir "$HOME/.local/share/qutebrowser-kv" "$site/page1.html"
gui 25 close qutebrowser "$site/page3.html"
gui 20 close surf "$site/page4.html"
gui 20 close luakit "$site/page2.html"
gui 20 close okular "$files/letter.pdf"
gui 15 close gwenview "$files/picture.png"
gui 15 close kate "$files/note.txt"
gui 15 close dolphin "$files"
gui 10 close konsole
gui 10 close kcalc
gui 20 close elisa
gui 20 close strawberry
gui 15 close qbittorrent
gui 25 close geary
gui 20 close lollypop
gui 15 close meld "$files/note.txt" "$files/letter.txt"
gui 15 close vlc --no-qt-privacy-ask "$files/clip.mkv"
gui 20 kill firefox-esr --new-instance "$site/page1.html"
gui 20 close chromium --no-first-run --password-store=basic "$site/page3.html"
true
