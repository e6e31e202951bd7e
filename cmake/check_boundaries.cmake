# cmake -DMAP=BUILD/boundaries/map.cmake [-DSTAMP=FILE] -P check_boundaries.cmake
# Fails when a file includes a header of a folder that its target neither is at home in nor
# links, or a header that its folder keeps to itself (see LumetraBoundaries.cmake, which
# writes MAP at configure time); touches STAMP when every include stays inside.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED MAP)
  message(FATAL_ERROR "MAP is not given")
endif()
include("${MAP}")

# Test programs, benchmarks and fuzzers may use the test helpers besides what they link.
function(uses_test_helpers home out)
  set(${out} FALSE PARENT_SCOPE)
  if(home MATCHES "^(tests|bench|fuzz)(/|$)")
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# The headers FILE includes that lie in this tree, as paths from the root: written from the root
# as the tree does, or relative to FILE's folder.
function(tree_includes file out)
  file(STRINGS "${root}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
  get_filename_component(dir "${root}/${file}" DIRECTORY)
  set(found)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" header "${line}")
    if(EXISTS "${root}/${header}" AND NOT IS_DIRECTORY "${root}/${header}")
      get_filename_component(path "${root}/${header}" ABSOLUTE)
    elseif(line MATCHES "\"" AND EXISTS "${dir}/${header}" AND NOT IS_DIRECTORY "${dir}/${header}")
      get_filename_component(path "${dir}/${header}" ABSOLUTE)
    else()
      continue()  # a system or generated header
    endif()
    file(RELATIVE_PATH path "${root}" "${path}")
    if(NOT path MATCHES "^\\.\\./")
      list(APPEND found "${path}")
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Appends to `crossings` every include of FILE that none of the targets WHO may reach.
function(check_file file who)
  tree_includes("${file}" headers)
  foreach(header IN LISTS headers)
    get_filename_component(folder "${header}" DIRECTORY)
    set(allowed FALSE)
    set(at_home FALSE)
    foreach(target IN LISTS who)
      uses_test_helpers("${home_${target}}" helpers)
      if(folder IN_LIST may_${target} OR (helpers AND folder MATCHES "^tests(/|$)"))
        set(allowed TRUE)
      endif()
      if(folder STREQUAL "${home_${target}}" OR helpers)
        set(at_home TRUE)
      endif()
    endforeach()
    if(allowed AND NOT at_home AND header IN_LIST home_only)
      string(REPLACE ";" " or " names "${who}")
      list(APPEND crossings
           "${file} includes \"${header}\", which ${folder}/ keeps to itself, in ${names}")
    elseif(NOT allowed)
      if(DEFINED targets_in_${folder})
        set(owners "${targets_in_${folder}}")
      else()
        set(owners "no target in this build")
      endif()
      string(REPLACE ";" ", " owners "${owners}")
      string(REPLACE ";" " or " names "${who}")
      list(APPEND crossings
           "${file} includes \"${header}\" of ${folder}/ (${owners}), not linked by ${names}")
    endif()
  endforeach()
  set(crossings "${crossings}" PARENT_SCOPE)
endfunction()

set(crossings)
foreach(target IN LISTS targets)
  foreach(file IN LISTS files_${target})
    check_file("${file}" ${target})
  endforeach()
endforeach()
# A header is checked as part of its folder: any target at home there may need what it includes.
foreach(home IN LISTS homes)
  file(GLOB headers RELATIVE "${root}" "${root}/${home}/*.h" "${root}/${home}/*.hpp"
                                       "${root}/${home}/*.inc")
  foreach(header IN LISTS headers)
    check_file("${header}" "${targets_in_${home}}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES crossings)


if(crossings)
  list(JOIN crossings "\n  " text)
  message(FATAL_ERROR "Includes across a boundary:\n  ${text}\n"
                      "Link the target that owns the header where the including target is "
                      "defined, if it may use it, or give the header a home both may use "
                      "(base/ for file access).")
endif()
if(DEFINED STAMP)
  file(TOUCH "${STAMP}")
endif()
