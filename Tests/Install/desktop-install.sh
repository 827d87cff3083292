#!/usr/bin/env bash
# Installs the desktop component of a build into a scratch prefix and checks what a desktop reads
# there: a desktop entry that desktop-file-validate passes without a remark, naming the installed
# program by its path, and the icon in every size the hicolor theme holds (each PNG as large as its
# folder says). Usage: desktop-install.sh <build folder> <application id>
set -euo pipefail
build=${1:?usage: desktop-install.sh <build folder> <application id>}
id=${2:?usage: desktop-install.sh <build folder> <application id>}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --component desktop --prefix "$prefix" >/dev/null

status=0
fail() { echo "$*"; status=1; }

entry="$prefix/share/applications/$id.desktop"
remarks=$(desktop-file-validate "$entry" 2>&1) || true
[[ -z $remarks ]] || fail "desktop-file-validate: $remarks"
grep -qxF "Exec=$prefix/bin/Korvane" "$entry" || fail "the entry does not run $prefix/bin/Korvane: $(grep '^Exec=' "$entry")"
grep -qxF "Icon=$id" "$entry" || fail "the entry does not name the icon $id"

icons="$prefix/share/icons/hicolor"
[[ -s "$icons/scalable/apps/$id.svg" ]] || fail "no scalable icon"
for size in 16 32 48 64 128 256; do
  [[ -f "$icons/${size}x${size}/apps/$id.png" ]] || fail "no ${size}x${size} icon"
done
for png in "$icons"/*x*/apps/"$id".png; do
  folder=$(basename "$(dirname "$(dirname "$png")")")
  measured=$(identify -format '%wx%h' "$png")
  [[ $measured == "$folder" ]] || fail "$png is $measured"
done
exit $status
