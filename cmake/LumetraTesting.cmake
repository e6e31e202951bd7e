# GoogleTest: Debian's package natively, built from Debian's sources for MinGW.
enable_testing()

if(CMAKE_CROSSCOMPILING)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(LUMETRA_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources")
  add_subdirectory("${LUMETRA_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# The tests' own code is not worth optimising (the code under test is built as it ships): at
# -O0 it compiles in 40 % less time than at -O2. MinGW's linker is slow on the many sections
# of unoptimised templates, and links -O1 code, which compiles as fast, ten times faster.
function(lumetra_test_code target)
  if(MINGW)
    target_compile_options(${target} PRIVATE -O1)
  elseif(NOT MSVC)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

if(CMAKE_CROSSCOMPILING)
  # Built here only for the tests.
  foreach(library gtest gmock gtest_main)
    lumetra_test_code(${library})
  endforeach()
endif()

# One test program of the tree, one CTest test: a process for each case costs more than the
# cases themselves (the asan preset's took 124 s one process each, 27 s one process a
# program; natively 26 CPU-s against 10). LUMETRA_TEST_EACH_CASE makes each case its own test
# natively; under Wine, listing cases would mean one more start of Wine per program.
function(lumetra_test name)
  add_executable(${name} ${ARGN})
  # The test files of a program share most of their headers and GoogleTest's templates:
  # compiled as one, the whole build takes a third less time.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  lumetra_test_code(${name})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  lumetra_warnings(${name})
  if(CMAKE_CROSSCOMPILING OR NOT LUMETRA_TEST_EACH_CASE)
    add_test(NAME ${name} COMMAND ${name})
  else()
    # Listed when the tests run, which the test command does while the next preset builds.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()
