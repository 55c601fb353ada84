#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every unit and end-to-end test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Tests and benchmarks on, whatever an earlier run-example.sh left in the cache.
bash scripts/build.sh -DKELV_TESTS=ON -DKELV_BENCH=ON "$@"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)"
