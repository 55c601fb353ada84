# Every dependency is a Debian package (scripts/install-deps.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(utf8cpp REQUIRED)
find_package(cereal REQUIRED)

find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
add_library(kelv_rapidjson INTERFACE)
target_include_directories(kelv_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIR})

pkg_check_modules(DUKTAPE REQUIRED IMPORTED_TARGET duktape)
pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET lua5.1)

if(KELV_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  include(${CMAKE_CURRENT_LIST_DIR}/Testing.cmake)
endif()
if(KELV_BENCH)
  find_package(benchmark QUIET)
endif()
