#!/usr/bin/env bash
# Starts luahelm in a private runtime folder, runs the documented Python client against it and
# checks every line it prints: the page's example must keep working against the real host.
set -euo pipefail
luahelm="$1"; client="$2"
work="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
(cd "$work" && exec "$luahelm" run example) &
pid=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/luahelm/example" ] && break; sleep 0.05; done
expected='string.upper is a function
string.upper('"'"'hello'"'"') = HELLO
string.greeting = hi there (Lua type 4)'
actual="$(python3 "$client" example)"
if [ "$actual" != "$expected" ]; then
  printf 'expected:\n%s\nactual:\n%s\n' "$expected" "$actual" >&2
  exit 1
fi
