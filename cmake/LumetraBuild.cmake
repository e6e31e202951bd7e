# Compiler settings shared by every target of the tree.

# Warnings are errors in every build; MSVC gets its own spelling.
function(lumetra_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX /permissive-)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wsign-conversion -Wold-style-cast -Werror)
  endif()
endfunction()

if(LUMETRA_SANITIZE)
  if(MSVC)
    message(FATAL_ERROR "LUMETRA_SANITIZE is for the GCC and clang builds")
  endif()
  add_compile_options(-fsanitize=${LUMETRA_SANITIZE} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${LUMETRA_SANITIZE})
endif()

if(MINGW)
  # The Windows binaries must run with no MinGW runtime DLLs beside them.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # Release binaries carry only what they use, without symbols: every function and object in
  # a section of its own, the sections nothing reaches dropped at link time.
  set(lumetra_release "$<CONFIG:Release,MinSizeRel>")
  add_compile_options("$<$<AND:${lumetra_release},$<COMPILE_LANGUAGE:C,CXX>>:-ffunction-sections>"
                      "$<$<AND:${lumetra_release},$<COMPILE_LANGUAGE:C,CXX>>:-fdata-sections>")
  add_link_options("$<${lumetra_release}:-Wl,--gc-sections>" "$<${lumetra_release}:-s>")
  # Optimised for size: a picture is read, fitted and encoded once per choice, in milliseconds
  # either way, and -O3 made the program a fifth larger. Linux builds, where the benchmarks
  # run, keep their own levels.
  add_compile_options("$<$<AND:${lumetra_release},$<COMPILE_LANGUAGE:C,CXX>>:-Os>")
endif()

if(WIN32)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
endif()

# A portable static library named for its folder, with warnings on. Files include from the
# source root; which folders a target may reach is what it links (LumetraBoundaries.cmake).
function(lumetra_library name)
  add_library(${name} STATIC ${ARGN})
  # Compiled as one file, a library's sources share their headers' parsing: the test command's
  # five builds take a third less compiler time.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  # GCC warns of a type that has a member of an anonymous namespace when the type is defined
  # outside the main file, as every source of a unity file is.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  lumetra_warnings(${name})
endfunction()

if(CMAKE_CROSSCOMPILING AND WIN32)
  # Tests run under Wine in a prefix inside the build folder.
  set(LUMETRA_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/cmake/wine-run.sh;${LUMETRA_WINEPREFIX}")
endif()
