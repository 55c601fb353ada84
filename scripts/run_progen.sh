#!/usr/bin/env bash
# Generated programs with a known meaning: generates, compiles with the Release kelvar, runs the
# output in Node.js and with `kelvar -e`, and compares with what the program's JavaScript twin
# prints. Each finding is reduced and kept under $PROGEN_OUT (default /tmp/progen-findings),
# ready to become a file test under tests/files/progen/.
# Usage: scripts/run_progen.sh [count] [seconds]
#   count    programs to try (0: no limit, the time decides); default 1000
#   seconds  stop after this long (0: no limit); default 0
# Environment: BUILD_DIR (default build-release, configured and built when kelvar is missing),
#   PROGEN_JOBS (default 3), PROGEN_START (first seed, default: from the clock),
#   PROGEN_SET (all: every feature; ci: the CI seeds' features), PROGEN_OUT.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
count="${1:-1000}"
seconds="${2:-0}"
build="${BUILD_DIR:-$root/build-release}"
if [ ! -x "$build/compiler/kelvar" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j"${PROGEN_JOBS:-3}" --target kelvar
fi
start="${PROGEN_START:-$(( $(date +%s) % 100000000 ))}"
out="${PROGEN_OUT:-/tmp/progen-findings}"
mkdir -p "$out"
echo "seeds from $start, findings in $out"
exec python3 "$root/tools/progen/progen.py" run --kelvar "$build/compiler/kelvar" \
  --count "$count" --seconds "$seconds" --start "$start" --set "${PROGEN_SET:-all}" \
  --jobs "${PROGEN_JOBS:-3}" --out "$out" --reduce
