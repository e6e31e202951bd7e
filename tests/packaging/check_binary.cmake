# cmake -DBINARY=FILE -DLIMIT=BYTES -DOBJDUMP=TOOL [-DEXTRA_DLLS=a.dll;b.dll] -P check_binary.cmake
# Fails when a shipped Windows binary has grown past its limit or needs a DLL that Windows does
# not bring (a MinGW runtime DLL, say): both have happened silently through a link change.
cmake_minimum_required(VERSION 3.25)
foreach(var BINARY LIMIT OBJDUMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not given")
  endif()
endforeach()

file(SIZE "${BINARY}" size)
if(size GREATER LIMIT)
  message(FATAL_ERROR "${BINARY} is ${size} bytes, more than its limit of ${LIMIT}")
endif()

execute_process(COMMAND "${OBJDUMP}" -p "${BINARY}" OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${BINARY} failed (${rc})")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "no imports found in ${BINARY}: ${OBJDUMP} did not read it as expected")
endif()

# The DLLs every supported Windows has in System32, in lower case (windowscodecs.dll, the
# Imaging Component, since Windows Vista).
set(windows_dlls advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll
                 ole32.dll oleaut32.dll shell32.dll user32.dll windowscodecs.dll)
string(TOLOWER "${EXTRA_DLLS}" extra)
foreach(line IN LISTS imports)
  string(REGEX REPLACE "^DLL Name: *" "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" lower)
  if(NOT lower IN_LIST windows_dlls AND NOT lower IN_LIST extra)
    message(FATAL_ERROR "${BINARY} imports ${dll}, which Windows does not bring")
  endif()
  list(APPEND found "${dll}")
endforeach()
message(STATUS "${BINARY}: ${size} bytes (limit ${LIMIT}), imports ${found}")
