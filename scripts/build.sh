#!/usr/bin/env bash
# Configures and builds into build/ (or the directory given as $BUILD_DIR) with extra CMake arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build}"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@"
cmake --build "$dir" -j"$(nproc)"
