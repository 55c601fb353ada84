#!/bin/sh
# Fetches a plain JavaScript library of the ES3 era with `npm pack` (into a temporary
# directory, never into the repository), renames the identifiers that are words of this
# language, and runs source_bench on it repeated to about 100,000 lines.
# Usage: fetch_es3_library.sh BUILD_DIR [package@version [file in the package]]
set -eu
build=${1:?usage: fetch_es3_library.sh BUILD_DIR [package@version [file]]}
package=${2:-jquery@1.12.4}
file=${3:-dist/jquery.js}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "$package" >/dev/null && tar xzf ./*.tgz --warning=no-unknown-keyword)
words='module|string|int|bool|char|byte|short|long|float|double|void|external|signed|unsigned|property|alias|inline|optional|implicit|explicit|final|virtual|override|overwrite|typeid|foreach|where|ascend|descend|auto|package|interface|class|enum|export|import|extends|implements|public|protected|private|static|abstract|super|const|let|yield'
sed -E "s/\\b($words)\\b/\\1_/g" "$work/package/$file" >"$work/library.kelv"
printf '%s (%s lines)\n' "$package" "$(wc -l <"$work/library.kelv")"
"$build/bench/parser/source_bench" file "$work/library.kelv" "${4:-3}"
