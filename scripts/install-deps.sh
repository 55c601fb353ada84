#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need; with --fuzz,
# also clang, whose libFuzzer the fuzzing scripts (scripts/run_*_fuzzer.sh) build with.
set -euo pipefail
packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  libcereal-dev libutfcpp-dev rapidjson-dev duktape-dev liblua5.1-0-dev libjemalloc-dev nodejs python3)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
fi
