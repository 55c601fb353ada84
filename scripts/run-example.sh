#!/usr/bin/env bash
# Installs the dependencies, builds, then compiles examples/hello.kelv and runs it in Node.js and with -e.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DKELV_TESTS=OFF -DKELV_BENCH=OFF
build/compiler/kelvar examples/hello.kelv -o build/hello.kelv.js
node build/hello.kelv.js
build/compiler/kelvar examples/hello.kelv -e
