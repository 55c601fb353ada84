#!/usr/bin/env bash
# Builds the whole compiler with clang's libFuzzer and the sanitizers and runs it on the seeds,
# the regressions and every file test's program.
# Usage: scripts/run_compile_fuzzer.sh [seconds] [build-dir] [jobs]   (scripts/install-deps.sh --fuzz)
# Findings (crash-*, timeout-*, slow-unit-* in the build dir) go to tests/compiler/fuzz/regressions/,
# which the compiler's unit tests replay.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/fuzz_common.sh"
seconds="${1:-600}"
build="${2:-/tmp/kelv-compile-fuzz}"
jobs="${3:-1}"
cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKELV_SANITIZE=ON \
  -DKELV_TESTS=ON -DKELV_BENCH=OFF -DKELV_HOST=OFF -DKELV_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target compile_fuzzer
corpus="$build/compile-corpus"
seed_corpus "$corpus" "$root/tests/compiler/fuzz/seeds" "$root/tests/compiler/fuzz/regressions"
# Each file test's program, once with the library (odd first byte) and once without.
find "$root/tests/files" "$root/examples" -name '*.kelv' -print0 | while IFS= read -r -d '' f; do
  name="$(echo "$f" | md5sum | cut -c1-16)"
  { printf '\x01'; cat "$f"; } > "$corpus/lib-$name"
  { printf '\x00'; cat "$f"; } > "$corpus/nolib-$name"
done
cd "$build/tests/compiler"
parallel=()
if [ "$jobs" -gt 1 ]; then parallel=(-jobs="$jobs" -workers="$jobs"); fi
ASAN_OPTIONS=detect_leaks=1 ./compile_fuzzer -max_total_time="$seconds" -max_len=8192 -timeout=30 \
  -rss_limit_mb=4096 "${parallel[@]}" -dict="$root/tests/parser/fuzz/kelvar.dict" "$corpus"
