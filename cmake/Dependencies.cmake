# Every dependency is a Debian package (scripts/install-deps.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(utf8cpp REQUIRED)
find_package(cereal REQUIRED)

find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
add_library(kelv_rapidjson INTERFACE)
target_include_directories(kelv_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIR})

# Duktape. Its package ships the single-file source beside the shared library; building it into
# kelvar spares every run the loading and relocation of one more shared library. The sanitizer
# build keeps the packaged library, which is not what it examines.
find_file(DUKTAPE_SOURCE duktape.c PATHS /usr/share/duktape NO_DEFAULT_PATH)
if(DUKTAPE_SOURCE AND NOT KELV_SANITIZE)
  get_filename_component(DUKTAPE_SOURCE_DIR ${DUKTAPE_SOURCE} DIRECTORY)
  add_library(kelv_duktape STATIC ${DUKTAPE_SOURCE})
  target_include_directories(kelv_duktape SYSTEM PUBLIC ${DUKTAPE_SOURCE_DIR})
  # Not our code: its warnings are the package's.
  target_compile_options(kelv_duktape PRIVATE -w)
  target_link_libraries(kelv_duktape PUBLIC m)
else()
  pkg_check_modules(DUKTAPE REQUIRED IMPORTED_TARGET duktape)
  add_library(kelv_duktape INTERFACE)
  target_link_libraries(kelv_duktape INTERFACE PkgConfig::DUKTAPE)
endif()
pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET lua5.1)

# jemalloc, linked statically into the compiler's programs (kelv_allocator): a compile makes and
# frees a great many small objects, which it serves in fewer instructions than the C library's
# allocator. Not in the sanitizer build, whose allocator checks every access.
find_library(JEMALLOC_STATIC NAMES libjemalloc.a)
add_library(kelv_allocator INTERFACE)
if(JEMALLOC_STATIC AND NOT KELV_SANITIZE)
  target_link_libraries(kelv_allocator INTERFACE ${JEMALLOC_STATIC} Threads::Threads ${CMAKE_DL_LIBS})
  target_compile_definitions(kelv_allocator INTERFACE KELV_JEMALLOC=1)
  # Every program served by jemalloc takes the compiler's allocator options.
  target_sources(kelv_allocator INTERFACE ${PROJECT_SOURCE_DIR}/compiler/allocator_options.cpp)
elseif(NOT KELV_SANITIZE)
  message(STATUS "libjemalloc.a not found: the C library's allocator serves kelvar")
endif()

if(KELV_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  include(${CMAKE_CURRENT_LIST_DIR}/Testing.cmake)
endif()
if(KELV_BENCH)
  find_package(benchmark QUIET)
endif()
