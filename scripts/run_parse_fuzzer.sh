#!/usr/bin/env bash
# Builds the scanner and parser with clang's libFuzzer and runs it on the seed corpus.
# Usage: scripts/run_parse_fuzzer.sh [seconds] [build-dir]   (scripts/install-deps.sh --fuzz)
# Findings go to tests/parser/fuzz/regressions/, where the unit tests parse every file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/fuzz_common.sh"
seconds="${1:-180}"
build="${2:-/tmp/kelv-fuzz}"
build_fuzz_libraries "$root" "$build"
link_fuzz_target "$root" "$build" "$root/tests/parser/fuzz/parse_fuzzer.cpp" "$build/parse_fuzzer"
seed_corpus "$build/parse-corpus" "$root/tests/parser/fuzz/seeds" "$root/tests/parser/fuzz/regressions"
cd "$build"
./parse_fuzzer -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -dict="$root/tests/parser/fuzz/kelvar.dict" parse-corpus
