#!/usr/bin/env bash
# Rewrites the expectations of the file tests (tests/files) from what kelvar and the programs print now,
# after a deliberate change; review the result with `git diff tests/files` before committing it.
#   scripts/update-file-tests.sh                    every case
#   scripts/update-file-tests.sh parse/unexpected_token symbols   the named cases, or every case of a topic
# Builds first; BUILD_DIR picks the build directory (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build}"
[ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$dir" -j"$(nproc)" --target kelvar kelv_filetest_runner

filter='^files\.'
if [ $# -gt 0 ]; then
  names=()
  for name in "$@"; do
    name="${name#tests/files/}"
    name="${name%.kelv}"
    name="${name%/}"
    case "$name" in
      */*) names+=("$(printf '%s' "$name" | sed 's/[][\\.^$*+?(){}|]/\\&/g')") ;;
      *) names+=("$(printf '%s' "$name" | sed 's/[][\\.^$*+?(){}|]/\\&/g')/.*") ;;
    esac
  done
  filter="^files\\.($(IFS='|'; echo "${names[*]}"))\$"
fi
status=0
KELV_UPDATE_FILE_TESTS=1 ctest --test-dir "$dir" -R "$filter" --output-on-failure -j"$(nproc)" || status=$?
git --no-pager diff --stat -- tests/files || true
exit "$status"
