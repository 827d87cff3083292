#!/usr/bin/env bash
# Adds to a developer's home (after fill-developer.sh) the writers whose own settings files move
# their folders into the caches folder, and a shell framework cloned into the home: `go env -w`
# (GOCACHE, GOMODCACHE: Go's env file), ccache's cache_dir (ccache.conf), Deno fetching modules by
# their URLs, Oh My Zsh with its cache folder set in ~/.zshrc, Go fetching a module from its
# repository without a proxy (the module cache's cache/vcs), and the package managers' and
# tools' own settings in each of their syntaxes, each written as the program writes it: pip.conf's
# [global] cache-dir and mypy's config (INI), npm's `cache` line, yarn's .yarnrc, Poetry's,
# sccache's and Cargo's TOML, Composer's config.json (JSON), pnpm's config.yaml (cacheDir,
# storeDir), Yarn 2+'s .yarnrc.yml (through corepack) and RuboCop's config.yml (YAML), npm's
# logs-dir, Poetry's virtualenvs.path, bun's ~/.bunfig.toml and Maven's settings.xml. Run it as
# the home's owner, with the local site served (README.md):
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

step go-vcs
# A module fetched from its repository (GOPROXY=direct): git's insteadOf points the made-up host at
# a local repository, as a mirror's would.
rm -rf "$src/greetvcs" && mkdir -p "$src/greetvcs" && cd "$src/greetvcs" && git init -q -b main . &&
  printf 'module example.invalid/greetvcs.git\n\ngo 1.19\n' >go.mod &&
  printf 'package greetvcs\n\nfunc Hi() string { return "hi" }\n' >hi.go &&
  git add . && git -c user.email=kv@example.invalid -c user.name=kv commit -qm one && git tag v1.0.0
git config --global url."$src/greetvcs".insteadOf https://example.invalid/greetvcs
mkdir -p "$src/usevcs" && cd "$src/usevcs"
printf 'module example.invalid/usevcs\n\ngo 1.19\n\nrequire example.invalid/greetvcs.git v1.0.0\n' >go.mod
printf 'package main\n\nimport (\n\t"fmt"\n\n\t"example.invalid/greetvcs.git"\n)\n\nfunc main() { fmt.Println(greetvcs.Hi()) }\n' >main.go
GOPROXY=direct GOSUMDB=off GOFLAGS=-mod=mod t go build ./...

step pip-conf
t pip3 config --user set global.cache-dir "$HOME/.cache/pip-moved"
T=60 t pip3 install --user --break-system-packages --no-build-isolation --no-binary :all: --force-reinstall \
  --index-url "$site/simple/" kvhello
[ -f "$tls_cert" ] && T=40 t pip3 download --no-deps -d "/tmp/kv-pip-$USER-tls" --cert "$tls_cert" --index-url "$tls_site/simple/" kvhello

step npmrc
t npm config set cache "$HOME/.cache/npm-moved"
mkdir -p "$src/hello-npm-moved" && cd "$src/hello-npm-moved" && { [ -f package.json ] || t npm init -y; } && T=120 t npm install is-number

step pnpm-rc
t pnpm config set cache-dir "$HOME/.cache/pnpm-moved"
t pnpm config set store-dir "$HOME/.cache/pnpm-store-moved"
mkdir -p "$src/hello-pnpm-store" && cd "$src/hello-pnpm-store" && printf '{"name":"hps","version":"1.0.0"}\n' >package.json && T=120 t pnpm add is-odd

step yarnrc
t yarn config set cache-folder "$HOME/.cache/yarn-moved"
mkdir -p "$src/hello-yarn-moved" && cd "$src/hello-yarn-moved" && printf '{"name":"hym","version":"1.0.0"}\n' >package.json && T=120 t yarn add is-odd

step poetry-config
t poetry config cache-dir "$HOME/.cache/poetry-moved"
cd "$src" && { [ -d hello-poetry-moved ] || t poetry new hello-poetry-moved; } && cd "$src/hello-poetry-moved" && T=120 t poetry install
# A package from the local index over TLS (its certificate set in config.toml too): Poetry keeps
# the wheel among its artifacts.
export PYTHON_KEYRING_BACKEND=keyring.backends.null.Keyring
if [ -f "$tls_cert" ]; then
  t poetry source add --default kvs "$tls_site/simple/" && t poetry config certificates.kvs.cert "$tls_cert" && T=120 t poetry add kvhello
fi
unset PYTHON_KEYRING_BACKEND

step composer-config
t composer config -g cache-dir "$HOME/.cache/composer-moved"
# A package from the local site's Composer repository (site-make.py): its list and its zip are cached.
mkdir -p "$src/hello-composer-moved" && cd "$src/hello-composer-moved" &&
  printf '{"name":"kv/app","require":{"kv/greet":"^1.0"},"repositories":[{"type":"composer","url":"%s/composer"},{"packagist.org":false}],"config":{"secure-http":false}}\n' "$site" >composer.json &&
  T=60 t composer install --no-interaction

step mypy-config
mkdir -p "$HOME/.config/mypy" && printf '[mypy]\ncache_dir = ~/.cache/mypy-moved\n' >"$HOME/.config/mypy/config"
mkdir -p "$src/hello-mypy" && cd "$src/hello-mypy" && printf 'def twice(n: int) -> int:\n    return 2 * n\n' >twice.py && T=120 t mypy twice.py

step sccache-config
mkdir -p "$HOME/.config/sccache" && printf '[cache.disk]\ndir = "%s/.cache/sccache-moved"\n' "$HOME" >"$HOME/.config/sccache/config"
mkdir -p "$src/hello-sccache" && cd "$src/hello-sccache" && printf 'int thrice(int n) { return 3 * n; }\n' >thrice.c
t sccache gcc -c thrice.c -o thrice.o; t sccache --stop-server

step rubocop-config
mkdir -p "$HOME/.config/rubocop" &&
  printf 'AllCops:\n  CacheRootDirectory: %s/.cache/rubocop-root\n  NewCops: enable\n' "$HOME" >"$HOME/.config/rubocop/config.yml"
mkdir -p "$src/hello-rubocop" && cd "$src/hello-rubocop" && printf 'puts "hello"\n' >hello.rb && T=120 t rubocop hello.rb

step cargo-config
# Every project's build output in one folder, as ~/.cargo/config.toml's [build] target-dir puts it.
grep -q target-dir "$HOME/.cargo/config.toml" 2>/dev/null ||
  { mkdir -p "$HOME/.cargo" && printf '[build]\ntarget-dir = "%s/.cache/cargo-target"\n' "$HOME" >>"$HOME/.cargo/config.toml"; }
cd "$src" && { [ -d hello-rs-moved ] || t cargo new --vcs none hello-rs-moved; } && cd hello-rs-moved && T=300 t cargo build --offline && T=300 t cargo test --offline

step yarnrc-yml
# Yarn 2+ resolves a relative path from the settings file's folder and puts in ${NAME} only.
grep -q globalFolder "$HOME/.yarnrc.yml" 2>/dev/null || printf 'globalFolder: "${HOME}/.cache/yarn-berry"\nnpmRegistryServer: "https://registry.npmjs.org"\nhttpsCaFilePath: /etc/ssl/certs/ca-certificates.crt\nenableTelemetry: false\n' >>"$HOME/.yarnrc.yml"
mkdir -p "$src/hello-berry" && cd "$src/hello-berry" && printf '{"name":"hb","version":"1.0.0"}\n' >package.json &&
  COREPACK_NPM_REGISTRY=https://registry.npmjs.org COREPACK_INTEGRITY_KEYS=0 COREPACK_ENABLE_DOWNLOAD_PROMPT=0 \
  T=180 t corepack yarn@4.5.3 add is-even

step npm-logs-dir
t npm config set logs-dir "$HOME/.cache/npm-logs"
mkdir -p "$src/hello-npm-logs" && cd "$src/hello-npm-logs" && printf '{"name":"hnl","version":"1.0.0"}\n' >package.json && t npm ls

step poetry-venvs
t poetry config virtualenvs.path "~/.cache/poetry-venvs"
cd "$src" && { [ -d hello-poetry-venvs ] || t poetry new hello-poetry-venvs; } && cd "$src/hello-poetry-venvs" && T=60 t poetry env use python3

step bunfig
# bun (npm's package, its binary from @oven/bun-linux-x64) with its cache moved by ~/.bunfig.toml.
if command -v bun >/dev/null; then
  grep -q 'install.cache' "$HOME/.bunfig.toml" 2>/dev/null || printf '[install.cache]\ndir = "~/.cache/bun-moved"\n' >>"$HOME/.bunfig.toml"
  mkdir -p "$src/hello-bun" && cd "$src/hello-bun" && printf '{"name":"hbun","version":"1.0.0"}\n' >package.json && T=120 t bun add is-odd
fi

step maven-settings
# Maven's local repository moved by ~/.m2/settings.xml, filled from a repository that serves
# checksums beside its artifacts as Maven Central does (Debian's packaged artifacts, each with the
# .sha1 made here): the parent POMs and a build extension Maven resolves before any plugin runs.
remote=$src/maven-remote
[ -d "$remote" ] || { cp -rL /usr/share/maven-repo "$remote" &&
  find "$remote" -type f \( -name '*.pom' -o -name '*.jar' \) -exec sh -c 'sha1sum "$1" | cut -d" " -f1 >"$1.sha1"' _ {} \; ; }
mkdir -p "$HOME/.m2"
grep -q localRepository "$HOME/.m2/settings.xml" 2>/dev/null || cat >"$HOME/.m2/settings.xml" <<SETTINGS
<?xml version="1.0" encoding="UTF-8"?>
<settings xmlns="http://maven.apache.org/SETTINGS/1.0.0">
  <localRepository>\${user.home}/.cache/maven-repo</localRepository>
  <mirrors>
    <mirror><id>kv</id><mirrorOf>*</mirrorOf><url>file://$remote</url></mirror>
  </mirrors>
</settings>
SETTINGS
mkdir -p "$src/hello-maven-moved" && cd "$src/hello-maven-moved" && cat >pom.xml <<'POM'
<project xmlns="http://maven.apache.org/POM/4.0.0"><modelVersion>4.0.0</modelVersion>
  <parent><groupId>org.eclipse.jetty.http2</groupId><artifactId>http2-parent</artifactId><version>9.4.57.v20241219</version></parent>
  <groupId>kv</groupId><artifactId>hello</artifactId><version>1</version><packaging>pom</packaging>
  <build><extensions><extension><groupId>commons-io</groupId><artifactId>commons-io</artifactId><version>2.11.0</version></extension></extensions></build>
</project>
POM
T=120 t mvn -B validate
true
