#!/usr/bin/env bash
# Builds the Lua host's wire protocol and request handler with clang's libFuzzer and the
# sanitizers and runs it on the seed corpus and the kept findings.
# Usage: scripts/run_protocol_fuzzer.sh [seconds] [build-dir] [libFuzzer flags...]   (apt-get install clang)
# A finding leaves crash-*, leak-*, oom-* or timeout-* files in the build dir: once it is
# fixed, copy the file to tests/host/fuzz/regressions/, which the unit tests replay.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-600}"
build="${2:-/tmp/luahelm-protocol-fuzz}"
fuzz="$root/tests/host/fuzz"
mkdir -p "$build"
# Every check stops the run, except the one the installed RapidJSON fails on every parse
# (null plus an offset when its stack is first used); fuzz/ubsan.supp names only that file.
sanitize=(-fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fsanitize-recover=pointer-overflow)
sources=()
while IFS= read -r f; do sources+=("$f"); done < <(find "$root/host" -name '*.cpp' ! -name main.cpp | sort)
clang++ -std=c++17 -g -O1 -fno-omit-frame-pointer "${sanitize[@]}" -I"$root/host" -I"$fuzz" \
  $(pkg-config --cflags lua5.1) "$fuzz/protocol_fuzzer.cpp" "$fuzz/protocol_input.cpp" "${sources[@]}" \
  $(pkg-config --libs lua5.1) -pthread -o "$build/protocol_fuzzer"
corpus="$build/corpus"
mkdir -p "$corpus"
cp "$fuzz"/seeds/* "$corpus/"
find "$fuzz/regressions" -type f ! -name '.*' -exec cp {} "$corpus/" \;
cd "$build"
UBSAN_OPTIONS="suppressions=$fuzz/ubsan.supp:print_stacktrace=1:halt_on_error=1" \
  ./protocol_fuzzer -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -dict="$fuzz/protocol.dict" "${@:3}" "$corpus"
