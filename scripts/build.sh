#!/usr/bin/env bash
# Configures and builds into build/ (or the directory given as $BUILD_DIR) with extra CMake arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build}"
# Release unless told otherwise: the build users run and the benchmarks measure.
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" "$@"
cmake --build "$dir" -j"$(nproc)"
