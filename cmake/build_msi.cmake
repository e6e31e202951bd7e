# Builds an installer with wixl, in the folder where the files its source names are staged,
# telling it their size for Apps & features (wixl cannot measure them itself):
# cmake -DSTAGE=DIR -DWXS=FILE -DOUTPUT=FILE -DINSTALLED="a;b" -P build_msi.cmake
set(bytes 0)
foreach(name IN LISTS INSTALLED)
  file(SIZE "${STAGE}/${name}" size)
  math(EXPR bytes "${bytes} + ${size}")
endforeach()
math(EXPR kilobytes "(${bytes} + 1023) / 1024")
execute_process(COMMAND wixl --arch x64 -D ArpSize=${kilobytes} --output "${OUTPUT}" "${WXS}"
                WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wixl could not build ${OUTPUT}")
endif()
