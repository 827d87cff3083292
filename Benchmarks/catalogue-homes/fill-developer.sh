#!/usr/bin/env bash
# Fills the home of the user running it as a developer's is filled: language toolchains and their
# package managers, linters, language servers, build tools and the shells and editors around them,
# each given a small project of its own kind. Run it as the home's owner (no X needed):
#   runuser -u USER -- env -i HOME=/home/USER PATH=/usr/local/bin:/usr/bin:/bin USER=USER bash fill-developer.sh
# Registries this machine cannot reach make their tools fail after they laid out their caches: what
# a user offline leaves, and what the catalogue must know as well.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/session.sh"
src=$HOME/src
mkdir -p "$src"
git config --global user.name "Dev Eloper" && git config --global user.email dev@example.invalid

step go
mkdir -p "$src/hello-go" && cd "$src/hello-go"
cat >main.go <<'GO'
package main

import (
	"fmt"
	"strings"
)

func Shout(s string) string { return strings.ToUpper(s) + "!" }

func main() { fmt.Println(Shout("hello")) }
GO
printf 'package main\n\nimport "testing"\n\nfunc TestShout(t *testing.T) {\n\tif Shout("a") != "A!" {\n\t\tt.Fatal("no")\n\t}\n}\n' >main_test.go
[ -f go.mod ] || t go mod init example.invalid/hello
t go build ./... ; t go test ./... ; t go vet ./...
t go-staticcheck ./...
t gopls check main.go

step rust
cd "$src" && { [ -d hello-rs ] || t cargo new --vcs none hello-rs; } && cd hello-rs && t cargo build && t cargo test
cd "$src" && printf 'fn main() { println!("hi"); }\n' >solo.rs && t rustc -o solo solo.rs

step node
mkdir -p "$src/hello-js" && cd "$src/hello-js"
[ -f package.json ] || t npm init -y
t npm install is-number left-pad
printf 'const n = require("is-number");\nconsole.log(n(3));\n' >index.js && t node index.js
t npx --yes cowsay hi
t corepack pnpm --version
t corepack yarn@1.22.22 --version
COREPACK_INTEGRITY_KEYS=0 t corepack pnpm@9.15.0 --version
mkdir -p "$src/hello-yarn" && cd "$src/hello-yarn" && printf '{"name":"hy","version":"1.0.0"}\n' >package.json && t yarn add is-odd
mkdir -p "$src/hello-pnpm" && cd "$src/hello-pnpm" && printf '{"name":"hp","version":"1.0.0"}\n' >package.json && t pnpm add is-even
mkdir -p "$src/hello-deno" && cd "$src/hello-deno"
printf 'import isNumber from "npm:is-number@7";\nconsole.log(isNumber(5));\n' >main.ts && t deno run -A main.ts && t deno check main.ts
mkdir -p "$src/hello-ts" && cd "$src/hello-ts"
printf 'export function add(a: number, b: number): number { return a + b; }\n' >add.ts && t tsc add.ts
printf 'const _ = require("lodash");\nconsole.log(_.chunk([1, 2, 3], 2));\n' >app.js
printf '{"compilerOptions": {"allowJs": true, "checkJs": true}}\n' >jsconfig.json
node "$here/tsserver-open.js" "$src/hello-ts/app.js" >/dev/null 2>&1 || true
printf 'def add(a: int, b: int) -> int:\n    return a + b\n' >"$src/add.py" && t pyright "$src/add.py"
t eslint --no-config-lookup "$src/hello-js/index.js"; t prettier --check "$src/hello-js/index.js"

step python
mkdir -p "$src/hello-py" && cd "$src/hello-py"
printf 'import os\n\n\ndef main():\n    print(os.getcwd())\n\n\nmain()\n' >app.py
# The local site serves one package as an index does (site-make.py).
T=40 t pip download --no-deps -d "/tmp/kv-pip-$USER" --index-url "$site/simple/" kvhello
# Over TLS (serve-tls.py), as an index is reached, pip keeps its answers in its HTTP cache.
[ -f "$tls_cert" ] && T=40 t pip download --no-deps -d "/tmp/kv-pip-$USER-tls" --cert "$tls_cert" --index-url "$tls_site/simple/" kvhello
T=60 t pip install --user --break-system-packages --no-build-isolation --no-binary :all: --force-reinstall \
  --index-url "$site/simple/" kvhello
T=60 t pipenv --python 3
PIP_INDEX_URL="$site/simple/" T=120 t pipenv install kvhello
t pylint app.py; t flake8 app.py; t mypy app.py; t black app.py
t git init -q . && printf 'repos:\n- repo: local\n  hooks:\n  - id: no-tabs\n    name: no tabs\n    entry: "\\t"\n    language: pygrep\n' >.pre-commit-config.yaml
t git add -A && t pre-commit run --all-files
mkdir -p "$src/hello-hooks" && cd "$src/hello-hooks" && t git init -q . &&
  printf 'repos:\n- repo: https://example.invalid/hooks\n  rev: v1.0.0\n  hooks:\n  - id: trailing-whitespace\n' >.pre-commit-config.yaml &&
  t git add -A && T=60 t pre-commit run --all-files
t batcat cache --build
term python3 -- "import sys" "print(sys.version)" "exit()"
term ipython3 -- "x = 41 + 1" "import json" "json.lo	" "C-c" "exit"

step ruby
mkdir -p "$src/hello-rb" && cd "$src/hello-rb"
printf 'def greet(name)\n  puts "hello #{name}"\nend\ngreet("x")\n' >app.rb
T=40 t gem install --user-install rake
t bundle init; T=40 t bundle install; t rubocop app.rb
term irb -- "1 + 1" "exit"

step php
mkdir -p "$src/hello-php" && cd "$src/hello-php"
printf '{"name":"kv/hello","require":{"psr/log":"^3.0"}}\n' >composer.json
T=60 t composer install --no-interaction
printf '<?php echo "hi\\n";\n' >index.php && t php index.php

step java
mkdir -p "$src/hello-java/src/main/java" && cd "$src/hello-java"
printf 'public class Hello { public static void main(String[] a) { System.out.println("hi"); } }\n' >src/main/java/Hello.java
cat >pom.xml <<'POM'
<project xmlns="http://maven.apache.org/POM/4.0.0"><modelVersion>4.0.0</modelVersion>
<groupId>kv</groupId><artifactId>hello</artifactId><version>1</version></project>
POM
t javac -d out src/main/java/Hello.java
T=90 t mvn -B package
printf 'apply plugin: "java"\n' >build.gradle && T=180 t gradle --offline --no-daemon build

step c-and-build-tools
mkdir -p "$src/hello-c" && cd "$src/hello-c"
printf '#include <stdio.h>\nint main(void) { puts("hi"); return 0; }\n' >main.c
printf 'cmake_minimum_required(VERSION 3.16)\nproject(hello C)\nadd_executable(hello main.c)\n' >CMakeLists.txt
printf "project('hello', 'c')\nexecutable('hello', 'main.c')\n" >meson.build
t cmake -S . -B build -G Ninja -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_EXPORT_COMPILE_COMMANDS=ON && t cmake --build build
t meson setup mbuild && t ninja -C mbuild
t ccache gcc -c main.c -o main.o; t ccache gcc -c main.c -o main.o
T=60 t clangd --check=main.c --compile-commands-dir=build
printf '#!/bin/sh\necho $1\n' >run.sh && t shellcheck run.sh

step other-languages
mkdir -p "$src/hello-hs" && cd "$src/hello-hs" && printf 'main = putStrLn "hi"\n' >Main.hs && t ghc Main.hs
T=40 t cabal update
t luarocks list; T=40 t luarocks install --local inspect
T=40 t cpanm --local-lib ~/perl5 Try::Tiny
cd "$src" && { [ -d hello_ex ] || t mix new hello_ex; } && cd hello_ex && t mix compile && T=40 t mix local.hex --force
term erl -kernel shell_history enabled -- "1 + 1." "q()."
t octave --no-gui --eval "disp(1+1)"
term gnuplot -- "print 1+1" "quit"
printf '# Title\n\ntext\n' >"$src/doc.md" && t pandoc "$src/doc.md" -o "$src/doc.html"
term sqlite3 "$src/data.db" -- "create table t(x);" "insert into t values(1);" ".quit"

step more-tools
mkdir -p "$src/hello-nim" && cd "$src/hello-nim" && printf 'echo "hi"\n' >hello.nim && t nim c hello.nim
cd "$src" && { [ -d site ] || t hugo new site site; } && cd "$src/site" && t hugo
export BORG_UNKNOWN_UNENCRYPTED_REPO_ACCESS_IS_OK=yes
[ -d "$src/borg-repo" ] || t borg init --encryption=none "$src/borg-repo"
t borg create "$src/borg-repo::day-$(date +%s)" "$src/hello-go"
[ -d "$src/restic-repo" ] || RESTIC_PASSWORD=kv t restic -r "$src/restic-repo" init
RESTIC_PASSWORD=kv t restic -r "$src/restic-repo" backup "$src/hello-go"
cd "$src/hello-c" && t sccache gcc -c main.c -o main-sc.o && t sccache gcc -c main.c -o main-sc.o; t sccache --stop-server

step still-more-tools
T=30 t tldr --update; t tldr tar
term R --no-save -- "x <- 1 + 1" "print(x)" "q()"
t Rscript -e 'invisible(tempfile())'
cd "$src" && { [ -d hello-poetry ] || t poetry new hello-poetry; } && cd "$src/hello-poetry" && T=60 t poetry install
t ansible localhost -c local -m ping
printf 'a: 1\n' >"$src/conf.yaml" && t yamllint "$src/conf.yaml"
T=20 t gh repo view example/example
mkdir -p "$src/hello-doc" && cd "$src/hello-doc" && { [ -f conf.py ] || t sphinx-quickstart -q -p hello -a dev; } && t sphinx-build -q . _build
cd "$src/hello-c" && t cppcheck main.c && t clang-tidy main.c -- 
# A debugger's symbol client asks the local site: what it keeps of a miss and of an executable found.
DEBUGINFOD_URLS="$site" T=30 t debuginfod-find debuginfo /usr/bin/ls
DEBUGINFOD_URLS="$site" T=30 t debuginfod-find executable /usr/bin/ls
mkdir -p "$src/hello-bazel" && cd "$src/hello-bazel" && : >WORKSPACE &&
  printf 'genrule(name = "greeting", outs = ["greeting.txt"], cmd = "echo hi > $@")\n' >BUILD
T=400 t bazel build //:greeting; t bazel shutdown

step shells-and-editors
term bash -- "cd $src" "ls" "exit"
term zsh -- "q" "cd $src" "ls" "exit"
term fish -- "cd $src" "ls" "exit"
term vim "$src/hello-go/main.go" -- ":set undofile" "Go// end" "Escape" ":wq"
term nvim "$src/hello-go/main.go" -- "Go// end" ":wq"
term emacs -nw "$src/hello-c/main.c" -- "C-x C-c"
term tmux new-session -- "exit"
term mc -- "F10"
t git -C "$src/hello-go" init && t git -C "$src/hello-go" add -A && t git -C "$src/hello-go" commit -m first
t hg init "$src/hello-hg"
t gdb -batch -ex "info functions main" "$src/hello-c/build/hello"
true
