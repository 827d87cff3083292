#!/usr/bin/env bash
# Adds to a developer's home (after fill-developer.sh) the writers whose own settings files move
# their folders into the caches folder, and a shell framework cloned into the home: `go env -w`
# (GOCACHE, GOMODCACHE: Go's env file), ccache's cache_dir (ccache.conf), Deno fetching modules by
# their URLs, and Oh My Zsh with its cache folder set in ~/.zshrc. Run it as the home's owner, with
# the local site served (README.md):
#   runuser -u USER -- env -i HOME=/home/USER PATH=/usr/local/bin:/usr/bin:/bin USER=USER bash fill-moved.sh
# Oh My Zsh is a git checkout no registry here serves: a stand-in checkout does to its cache folder
# what the framework's loader and its deno plugin do (its generated completions, the completion
# dump with the framework's lines after it and its compiled copy, the update stamp).
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/session.sh"
src=$HOME/src
mkdir -p "$src"

step go-env
t go env -w GOCACHE="$HOME/.cache/gobuild" GOMODCACHE="$HOME/.cache/gomod"
# A module served by a proxy folder of its own (the machine reaches no module proxy).
proxy=$src/goproxy/example.invalid/greet/@v
mkdir -p "$proxy" "$src/goproxy-src/example.invalid/greet@v1.0.0"
(cd "$src/goproxy-src" && printf 'module example.invalid/greet\n\ngo 1.19\n' >example.invalid/greet@v1.0.0/go.mod &&
  printf 'package greet\n\nfunc Hello() string { return "hello" }\n' >example.invalid/greet@v1.0.0/greet.go &&
  rm -f "$proxy/v1.0.0.zip" && python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for f in ("go.mod", "greet.go"): z.write("example.invalid/greet@v1.0.0/" + f)' "$proxy/v1.0.0.zip" &&
  cp example.invalid/greet@v1.0.0/go.mod "$proxy/v1.0.0.mod" && echo v1.0.0 >"$proxy/list" &&
  echo '{"Version":"v1.0.0","Time":"2026-12-01T10:00:00Z"}' >"$proxy/v1.0.0.info")
mkdir -p "$src/hello-mod" && cd "$src/hello-mod"
printf 'module example.invalid/app\n\ngo 1.19\n\nrequire example.invalid/greet v1.0.0\n' >go.mod
printf 'package main\n\nimport (\n\t"fmt"\n\n\t"example.invalid/greet"\n)\n\nfunc main() { fmt.Println(greet.Hello()) }\n' >main.go
GOPROXY="file://$src/goproxy" GOSUMDB=off GOFLAGS=-mod=mod t go build ./...

step ccache-conf
t ccache --set-config cache_dir="$HOME/.cache/cc-objects"
mkdir -p "$src/hello-cc" && cd "$src/hello-cc" && printf 'int twice(int n) { return 2 * n; }\n' >twice.c
t ccache gcc -c twice.c -o twice.o; t ccache gcc -c twice.c -o twice.o

step deno-remote
cd "$src" && t deno run --allow-import "$site/deno/main.js"

step oh-my-zsh
omz=$HOME/.oh-my-zsh
mkdir -p "$omz/plugins/deno"
cat >"$omz/oh-my-zsh.sh" <<'OMZ'
# Stand-in loader: what the framework does to its cache folder at every start.
[[ -n $ZSH_CACHE_DIR ]] || ZSH_CACHE_DIR=$ZSH/cache
mkdir -p "$ZSH_CACHE_DIR/completions"
fpath=("$ZSH_CACHE_DIR/completions" $fpath)
autoload -U compinit zrecompile
[[ -n $ZSH_COMPDUMP ]] || ZSH_COMPDUMP=${ZDOTDIR:-$HOME}/.zcompdump-${HOST%%.*}-$ZSH_VERSION
for plugin ($plugins) source "$ZSH/plugins/$plugin/$plugin.plugin.zsh"
compinit -i -d "$ZSH_COMPDUMP"
command grep -q '^#omz revision: ' "$ZSH_COMPDUMP" 2>/dev/null ||
  printf '\n#omz revision: %s\n#omz fpath: %s\n' 0d3f4b8a9c1e2f3a4b5c6d7e8f9a0b1c2d3e4f5a "$fpath" >>"$ZSH_COMPDUMP"
zrecompile -q -p "$ZSH_COMPDUMP"
zmodload zsh/datetime
[[ -f $ZSH_CACHE_DIR/.zsh-update ]] || echo "LAST_EPOCH=$(( EPOCHSECONDS / 60 / 60 / 24 ))" >| "$ZSH_CACHE_DIR/.zsh-update"
OMZ
cat >"$omz/plugins/deno/deno.plugin.zsh" <<'PLUGIN'
# Stand-in plugin: the completion it generates into the cache folder.
[[ -f $ZSH_CACHE_DIR/completions/_deno ]] || deno completions zsh >| "$ZSH_CACHE_DIR/completions/_deno"
PLUGIN
grep -q oh-my-zsh.sh "$HOME/.zshrc" 2>/dev/null || cat >>"$HOME/.zshrc" <<'ZSHRC'
export ZSH="$HOME/.oh-my-zsh"
ZSH_CACHE_DIR="$HOME/.cache/oh-my-zsh"
ZSH_COMPDUMP="$ZSH_CACHE_DIR/.zcompdump-$HOST-$ZSH_VERSION"
plugins=(deno)
source "$ZSH/oh-my-zsh.sh"
ZSHRC
t zsh -i -c 'cd ~/src; true'
true
