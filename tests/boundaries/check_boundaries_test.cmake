# cmake -DCHECK=check_boundaries.cmake -P check_boundaries_test.cmake
# Runs the include check over the small tree beside this file and compares what it reports
# with the crossings the tree holds, line by line.
cmake_minimum_required(VERSION 3.25)
set(tree "${CMAKE_CURRENT_LIST_DIR}/tree")
set(stamp "${CMAKE_CURRENT_BINARY_DIR}/boundaries_test_checked")
file(REMOVE "${stamp}")
execute_process(COMMAND "${CMAKE_COMMAND}" "-DMAP=${tree}/map.cmake" "-DSTAMP=${stamp}"
                        -P "${CHECK}"
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(rc EQUAL 0 OR EXISTS "${stamp}")
  message(FATAL_ERROR "the check passed a tree with crossings:\n${out}${err}")
endif()

set(expected
    # A header of a folder whose target is not linked, written from the root, relative to the
    # including file, or in angle brackets; by a source and by a header of the folder.
    "app/app.cpp includes \"other/other.h\" of other/ (other), not linked by app"
    "app/relative.cpp includes \"other/other.h\" of other/ (other), not linked by app"
    "app/angle.cpp includes \"other/other.h\" of other/ (other), not linked by app"
    "app/app.h includes \"other/other.h\" of other/ (other), not linked by app"
    # Test helpers are for test programs only.
    "app/app.cpp includes \"tests/helpers/fixture.h\" of tests/helpers/ (no target in this build), not linked by app"
    "tests/app_test.cpp includes \"other/other.h\" of other/ (other), not linked by app_test"
    # A header its folder keeps to itself, though the folder is linked; its own header and a
    # test program may include it.
    "app/files.cpp includes \"lib/lib_files.h\", which lib/ keeps to itself, in app")

# The report lists one crossing per line, indented, which CMake leaves unwrapped.
string(REGEX MATCHALL "[^\n]+" lines "${err}")
set(reported)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line MATCHES " includes \"")
    list(APPEND reported "${line}")
  endif()
endforeach()
list(SORT reported)
list(SORT expected)
if(NOT reported STREQUAL expected)
  string(REPLACE ";" "\n  " reported "${reported}")
  string(REPLACE ";" "\n  " expected "${expected}")
  message(FATAL_ERROR "reported:\n  ${reported}\nexpected:\n  ${expected}\nfull output:\n${err}")
endif()
