# `package`: the Windows deliverables in one ZIP, the simulator build of Ovl_u.dll in a
# folder of its own so that it cannot take the real one's place by accident.
set(lumetra_zip "${CMAKE_BINARY_DIR}/Lumetra-${PROJECT_VERSION}-win64.zip")
set(lumetra_stage "${CMAKE_BINARY_DIR}/package")
set(lumetra_readme "${PROJECT_SOURCE_DIR}/packaging/README.txt")

add_custom_command(
  OUTPUT "${lumetra_zip}"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${lumetra_stage}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${lumetra_stage}/simulator"
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:Lumetra_EN>" "$<TARGET_FILE:Ovl_u>"
          "$<TARGET_FILE:lumetra-cli>" "${lumetra_readme}" "${lumetra_stage}"
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:Ovl_u_sim>" "${lumetra_stage}/simulator"
  # The working directory must exist before the archive step, hence chdir here.
  COMMAND "${CMAKE_COMMAND}" -E chdir "${lumetra_stage}"
          "${CMAKE_COMMAND}" -E tar cf "${lumetra_zip}" --format=zip
          Lumetra_EN.exe Ovl_u.dll lumetra-cli.exe simulator/Ovl_u.dll README.txt
  DEPENDS Lumetra_EN Ovl_u Ovl_u_sim lumetra-cli "${lumetra_readme}"
  COMMENT "Packing ${lumetra_zip}"
  VERBATIM)
add_custom_target(package DEPENDS "${lumetra_zip}")
