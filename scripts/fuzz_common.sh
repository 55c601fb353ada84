# Shared by the fuzzing scripts: builds the libraries with clang, the sanitizers and libFuzzer's
# coverage (JOBS build jobs, all cores by default), and links one fuzz target against them.
# Source it; needs clang (scripts/install-deps.sh --fuzz).
# A crash or timeout leaves crash-*, timeout-* or slow-unit-* files in the build dir: copy each
# to the target's regressions folder, where the unit tests replay every file.

# build_fuzz_libraries ROOT BUILD
build_fuzz_libraries() {
  cmake -S "$1" -B "$2" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKELV_SANITIZE=ON \
    -DKELV_TESTS=OFF -DKELV_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
  cmake --build "$2" -j"${JOBS:-$(nproc)}" --target kelv_ast_serial kelv_parser kelv_ast kelv_symbol_table kelv_type \
    kelv_common
}

# link_fuzz_target ROOT BUILD SOURCE OUTPUT
link_fuzz_target() {
  local b="$2"
  clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I"$1" "$3" \
    "$b/parser/serial/libkelv_ast_serial.a" "$b/parser/libkelv_parser.a" "$b/parser/ast/libkelv_ast.a" \
    "$b/symbol_table/libkelv_symbol_table.a" "$b/frontend/type/libkelv_type.a" "$b/common/libkelv_common.a" \
    -lpthread -o "$4"
}

# seed_corpus CORPUS DIR...: copies the files of each folder into the corpus.
seed_corpus() {
  local corpus="$1"
  shift
  mkdir -p "$corpus"
  for dir in "$@"; do
    cp "$dir"/* "$corpus/" 2>/dev/null || true
  done
}
