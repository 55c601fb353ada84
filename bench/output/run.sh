#!/bin/sh
# Compares kelvar's output with TypeScript's ES5 output for the programs under programs/: checks
# that both print the same, then prints run times (Node.js, Duktape) and output sizes side by side.
#   bench/output/run.sh [build directory] [program ...]
# KELVAR=path/to/kelvar compares another binary (an older build) instead.
# Times are processor time, the least of several runs. Node.js: in-process (10 runs, start-up
# left out); Duktape: whole processes (5 runs), `kelvar -e` (which compiles first) and the Debian
# `duk` on each output. tsc comes from the npm registry into bench/output/node_modules (not tracked).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
[ $# -gt 0 ] && shift
kelvar=${KELVAR:-$build/compiler/kelvar}
tsc=$here/node_modules/.bin/tsc
out=$here/out
[ -x "$kelvar" ] || { echo "no kelvar at $kelvar: build first" >&2; exit 1; }
command -v node >/dev/null || { echo "node is needed" >&2; exit 1; }
command -v duk >/dev/null || { echo "duk is needed (Debian package duktape)" >&2; exit 1; }
if [ ! -x "$tsc" ]; then
  (cd "$here" && npm install --no-save --no-package-lock --no-audit --no-fund typescript@5 >/dev/null) ||
    { echo "could not install typescript from the registry" >&2; exit 1; }
fi
mkdir -p "$out"

# Least processor time (user and system) of a command in milliseconds, over $1 runs: on a
# loaded machine the wall time says little.
fastest() {
  runs=$1; shift
  best=
  i=0
  while [ $i -lt "$runs" ]; do
    t=$(/usr/bin/time -f '%U %S' "$@" 2>&1 >/dev/null | tail -1 | awk '{ printf "%d", ($1 + $2) * 1000 }')
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    i=$((i + 1))
  done
  echo "$best"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

programs=${*:-$(cd "$here/programs" && ls *.kelv | sed 's/\.kelv$//')}
printf '%-12s | %23s | %35s | %21s\n' "" "Node.js ms" "Duktape ms" "output bytes"
printf '%-12s | %7s %7s %7s | %7s %7s %7s %5s | %6s %6s %7s\n' program kelvar tsc ratio "-e" "duk" "duk tsc" ratio kelvar tsc ratio
status=0
for name in $programs; do
  src=$here/programs/$name
  "$kelvar" "$src.kelv" -o "$out/$name.kelvar.js" >"$out/$name.compile.txt" 2>&1 ||
    { echo "$name: kelvar failed" >&2; cat "$out/$name.compile.txt" >&2; status=1; continue; }
  "$tsc" --target es5 --lib es5,dom --strict --removeComments false --outDir "$out" "$src.ts" ||
    { echo "$name: tsc failed" >&2; status=1; continue; }
  mv "$out/$name.js" "$out/$name.tsc.js"
  node "$out/$name.tsc.js" >"$out/$name.expected"
  for run in "node $out/$name.kelvar.js" "$kelvar -e $src.kelv" "duk $out/$name.tsc.js"; do
    # kelvar -e reports its compile first.
    if ! $run 2>&1 | grep -v -e '^Compiling: ' -e '^ OK  (0) errors' | diff -q "$out/$name.expected" - >/dev/null; then
      echo "$name: \`$run' prints differently from tsc's output under node" >&2
      status=1
    fi
  done
  nodeK=$(node "$here/time_node.js" "$out/$name.kelvar.js")
  nodeT=$(node "$here/time_node.js" "$out/$name.tsc.js")
  dukE=$(fastest 5 "$kelvar" -e "$src.kelv")
  dukK=$(fastest 5 duk "$out/$name.kelvar.js")
  dukT=$(fastest 5 duk "$out/$name.tsc.js")
  sizeK=$(wc -c <"$out/$name.kelvar.js")
  sizeT=$(wc -c <"$out/$name.tsc.js")
  printf '%-12s | %7s %7s %7s | %7s %7s %7s %5s | %6s %6s %7s\n' "$name" "$nodeK" "$nodeT" "$(ratio "$nodeK" "$nodeT")" \
    "$dukE" "$dukK" "$dukT" "$(ratio "$dukE" "$dukT")" "$sizeK" "$sizeT" "$(ratio "$sizeK" "$sizeT")"
done
exit $status
