# How each GoogleTest executable is registered with CTest: by default one CTest test per case, found by
# listing the executable once it is built. With KELV_TEST_PER_CASE=OFF (CI's sanitizer pass) one CTest
# test per executable runs all its cases in one process: a sanitized process spends about a second
# starting (relocating the sanitized shared libraries) and ending (the leak scan), more than most cases run.
option(KELV_TEST_PER_CASE "One CTest test per GoogleTest case; OFF: one per test executable" ON)

# kelv_register_gtest(TARGET PREFIX [DISCOVERY_TIMEOUT s] [CASE_TIMEOUT s] [ENVIRONMENT var=value...])
# Cases are named PREFIX<Suite>.<Case>; the whole executable, when run as one test, TARGET.
function(kelv_register_gtest target prefix)
  cmake_parse_arguments(arg "" "DISCOVERY_TIMEOUT;CASE_TIMEOUT" "ENVIRONMENT" ${ARGN})
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 60)
  endif()
  set(properties)
  if(arg_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${arg_ENVIRONMENT}")
  endif()
  if(KELV_TEST_PER_CASE)
    if(arg_CASE_TIMEOUT)
      list(APPEND properties TIMEOUT ${arg_CASE_TIMEOUT})
    endif()
    gtest_discover_tests(${target} TEST_PREFIX "${prefix}" DISCOVERY_TIMEOUT ${arg_DISCOVERY_TIMEOUT}
      PROPERTIES ${properties})
  else()
    add_test(NAME ${target} COMMAND ${target})
    if(properties)
      set_tests_properties(${target} PROPERTIES ${properties})
    endif()
  endif()
endfunction()

# One GoogleTest executable per test folder: every *_test.cpp in the folder.
function(kelv_unit_tests name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  kelv_register_gtest(${name} "${name}.")
endfunction()
