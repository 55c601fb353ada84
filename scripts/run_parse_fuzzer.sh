#!/usr/bin/env bash
# Builds the scanner and parser with clang's libFuzzer and runs it on the seed corpus.
# Usage: scripts/run_parse_fuzzer.sh [seconds] [build-dir]   (apt-get install clang)
# A crash leaves crash-* files in the build dir: copy them to tests/parser/fuzz/regressions/,
# where the unit tests parse every file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-180}"
build="${2:-/tmp/kelv-parse-fuzz}"
cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKELV_SANITIZE=ON \
  -DKELV_TESTS=OFF -DKELV_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$build" -j"$(nproc)" --target kelv_parser kelv_ast kelv_symbol_table kelv_type kelv_common
libs=("$build/parser/libkelv_parser.a" "$build/parser/ast/libkelv_ast.a" "$build/symbol_table/libkelv_symbol_table.a"
      "$build/frontend/type/libkelv_type.a" "$build/common/libkelv_common.a")
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I"$root" \
  "$root/tests/parser/fuzz/parse_fuzzer.cpp" "${libs[@]}" -o "$build/parse_fuzzer"
corpus="$build/corpus"
mkdir -p "$corpus"
cp "$root"/tests/parser/fuzz/seeds/* "$corpus/" 2>/dev/null || true
cp "$root"/tests/parser/fuzz/regressions/* "$corpus/" 2>/dev/null || true
cd "$build"
./parse_fuzzer -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -dict="$root/tests/parser/fuzz/kelvar.dict" "$corpus"
