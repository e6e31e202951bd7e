# Who may include whom, from the CMake files alone. A target's home is the folder that defines
# it; it may include the headers of its home and of the homes of the targets it links, directly
# or through their PUBLIC and INTERFACE links (what its include paths would carry). Test
# programs, benchmarks and fuzzers may also use the helpers under tests/.
#
# lumetra_boundaries(), called once every target is defined, writes the folder and target map
# and adds the target `boundaries`, which check_boundaries.cmake runs over every target's
# sources and every header of a home folder. Every target of the tree waits for it, so a new
# crossing fails the build and names the file, the include and the targets.

# Headers that the calling folder keeps to itself although its targets are linked: only files
# at home there, and test programs, benchmarks and fuzzers, may include them. sim/ keeps its
# state directory's disk and lock so: every other folder takes file access from base/.
function(lumetra_home_only)
  foreach(header IN LISTS ARGN)
    file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/${header}")
    set_property(GLOBAL APPEND PROPERTY LUMETRA_HOME_ONLY_HEADERS "${path}")
  endforeach()
endfunction()

function(_lumetra_targets_in dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _lumetra_targets_in("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The targets of this tree among a link list; links only a consumer's link line sees
# ($<LINK_ONLY:...>) and other generator expressions are left out.
function(_lumetra_linked_targets items out)
  set(found)
  foreach(item IN LISTS items)
    if(item MATCHES "^::@" OR item MATCHES "\\$<")
      continue()
    endif()
    if(TARGET "${item}")
      get_target_property(aliased "${item}" ALIASED_TARGET)
      if(aliased)
        set(item "${aliased}")
      endif()
      if("${item}" IN_LIST LUMETRA_BOUNDARY_TARGETS)
        list(APPEND found "${item}")
      endif()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# What a target may reach: what it links, and what those expose onwards.
function(_lumetra_reach target out)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(direct ${target} LINK_LIBRARIES)
  endif()
  _lumetra_linked_targets("${direct}" pending)
  set(reach)
  while(pending)
    list(POP_FRONT pending next)
    if(next IN_LIST reach OR next STREQUAL target)
      continue()
    endif()
    list(APPEND reach ${next})
    get_target_property(exposed ${next} INTERFACE_LINK_LIBRARIES)
    _lumetra_linked_targets("${exposed}" more)
    list(APPEND pending ${more})
  endwhile()
  set(${out} ${reach} PARENT_SCOPE)
endfunction()

function(lumetra_boundaries)
  set(root "${PROJECT_SOURCE_DIR}")
  _lumetra_targets_in("${root}" all)
  # Only targets defined in this tree: GoogleTest's own, built from /usr/src, have no home here.
  set(LUMETRA_BOUNDARY_TARGETS)
  foreach(target IN LISTS all)
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH home "${root}" "${dir}")
    if(NOT type STREQUAL "UTILITY" AND NOT home MATCHES "^\\.\\./")
      list(APPEND LUMETRA_BOUNDARY_TARGETS ${target})
    endif()
  endforeach()

  set(map "set(root \"${root}\")\nset(targets \"${LUMETRA_BOUNDARY_TARGETS}\")\n")
  set(homes)
  set(inputs)
  foreach(target IN LISTS LUMETRA_BOUNDARY_TARGETS)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH home "${root}" "${dir}")
    list(APPEND homes "${home}")
    list(APPEND home_targets_${home} ${target})
    _lumetra_reach(${target} reach)
    set(may "${home}")
    foreach(other IN LISTS reach)
      get_target_property(other_dir ${other} SOURCE_DIR)
      file(RELATIVE_PATH other_home "${root}" "${other_dir}")
      list(APPEND may "${other_home}")
    endforeach()
    list(REMOVE_DUPLICATES may)

    set(files)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(c|cc|cpp|h|hpp|inc|rc)$")
        continue()
      endif()
      get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${dir}")
      file(RELATIVE_PATH source_in_tree "${root}" "${source}")
      list(APPEND files "${source_in_tree}")
      list(APPEND inputs "${source}")
    endforeach()
    string(APPEND map "set(home_${target} \"${home}\")\n"
                      "set(may_${target} \"${may}\")\n"
                      "set(files_${target} \"${files}\")\n")
  endforeach()
  list(REMOVE_DUPLICATES homes)
  foreach(home IN LISTS homes)
    # A new header in a home folder configures again, so that the check sees it.
    file(GLOB headers CONFIGURE_DEPENDS "${root}/${home}/*.h" "${root}/${home}/*.hpp"
                                        "${root}/${home}/*.inc")
    list(APPEND inputs ${headers})
    string(APPEND map "set(targets_in_${home} \"${home_targets_${home}}\")\n")
  endforeach()
  string(APPEND map "set(homes \"${homes}\")\n")
  get_property(home_only GLOBAL PROPERTY LUMETRA_HOME_ONLY_HEADERS)
  string(APPEND map "set(home_only \"${home_only}\")\n")
  list(REMOVE_DUPLICATES inputs)

  set(map_file "${CMAKE_BINARY_DIR}/boundaries/map.cmake")
  set(stamp "${CMAKE_BINARY_DIR}/boundaries/checked")
  set(script "${root}/cmake/check_boundaries.cmake")
  file(CONFIGURE OUTPUT "${map_file}" CONTENT "${map}" @ONLY)
  add_custom_command(OUTPUT "${stamp}"
                     COMMAND "${CMAKE_COMMAND}" "-DMAP=${map_file}" "-DSTAMP=${stamp}"
                             -P "${script}"
                     DEPENDS "${script}" "${map_file}" ${inputs}
                     COMMENT "Checking that every include stays within what its target links"
                     VERBATIM)
  add_custom_target(boundaries ALL DEPENDS "${stamp}")
  foreach(target IN LISTS LUMETRA_BOUNDARY_TARGETS)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      add_dependencies(${target} boundaries)
    endif()
  endforeach()
endfunction()
