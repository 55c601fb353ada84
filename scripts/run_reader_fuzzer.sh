#!/usr/bin/env bash
# Builds the syntax-tree archive reader with clang's libFuzzer and runs it on the seed archives.
# Usage: scripts/run_reader_fuzzer.sh [seconds] [build-dir]   (scripts/install-deps.sh --fuzz)
# Findings go to tests/parser/serial/fuzz/regressions/, which the unit tests read back.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/fuzz_common.sh"
seconds="${1:-180}"
build="${2:-/tmp/kelv-fuzz}"
build_fuzz_libraries "$root" "$build"
link_fuzz_target "$root" "$build" "$root/tests/parser/serial/fuzz_reader.cpp" "$build/reader_fuzzer"
seed_corpus "$build/reader-corpus" "$root/tests/parser/serial/fuzz/seeds" "$root/tests/parser/serial/fuzz/regressions"
cd "$build"
./reader_fuzzer -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 reader-corpus
