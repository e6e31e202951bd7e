# The Windows deliverables: the files staged (and signed, when a certificate is given) once,
# then packed as a portable ZIP (`package`) and as an installer (`msi`).
set(lumetra_stage "${CMAKE_BINARY_DIR}/stage")
set(lumetra_sign "${PROJECT_SOURCE_DIR}/packaging/sign.sh")
# The README says the version too.
set(lumetra_readme "${LUMETRA_GENERATED_DIR}/README.txt")
configure_file("${PROJECT_SOURCE_DIR}/packaging/README.txt.in" "${lumetra_readme}" @ONLY)
set(lumetra_icon "${PROJECT_SOURCE_DIR}/art/Lumetra.ico")
# Staged with the programs, once: the installers, built side by side, only read it.
set(lumetra_staged_icon "${lumetra_stage}/Lumetra.ico")
set(lumetra_staged "${lumetra_stage}/Lumetra_EN.exe" "${lumetra_stage}/Ovl_u.dll"
                   "${lumetra_stage}/lumetra-cli.exe" "${lumetra_stage}/simulator/Ovl_u.dll")
# What the installer puts on the machine, of the staged files.
set(lumetra_installed Lumetra_EN.exe Ovl_u.dll lumetra-cli.exe)

# The simulator build of Ovl_u.dll goes in a folder of its own so that it cannot take the
# real one's place by accident.
add_custom_command(
  OUTPUT ${lumetra_staged} "${lumetra_staged_icon}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${lumetra_stage}/simulator"
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:Lumetra_EN>" "$<TARGET_FILE:Ovl_u>"
          "$<TARGET_FILE:lumetra-cli>" "${lumetra_stage}"
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:Ovl_u_sim>" "${lumetra_stage}/simulator"
  COMMAND "${lumetra_sign}" ${lumetra_staged}
  COMMAND "${CMAKE_COMMAND}" -E copy "${lumetra_icon}" "${lumetra_stage}"
  DEPENDS Lumetra_EN Ovl_u Ovl_u_sim lumetra-cli "${lumetra_sign}" "${lumetra_icon}"
  COMMENT "Staging the Windows programs"
  VERBATIM)

set(lumetra_zip "${CMAKE_BINARY_DIR}/Lumetra-${PROJECT_VERSION}-win64.zip")
add_custom_command(
  OUTPUT "${lumetra_zip}"
  COMMAND "${CMAKE_COMMAND}" -E copy "${lumetra_readme}" "${lumetra_stage}"
  COMMAND "${CMAKE_COMMAND}" -E chdir "${lumetra_stage}"
          "${CMAKE_COMMAND}" -E tar cf "${lumetra_zip}" --format=zip
          Lumetra_EN.exe Ovl_u.dll lumetra-cli.exe simulator/Ovl_u.dll README.txt
  DEPENDS ${lumetra_staged} "${lumetra_readme}"
  COMMENT "Packing ${lumetra_zip}"
  VERBATIM)
add_custom_target(package DEPENDS "${lumetra_zip}")

# lumetra_msi(OUTPUT VERSION): an installer of the staged files that says it is VERSION
# (major.minor.build[.revision]; Windows Installer compares the first three in upgrades). Each
# one built has a product code of its own.
function(lumetra_msi output version)
  get_filename_component(name "${output}" NAME_WLE)
  set(wxs "${LUMETRA_GENERATED_DIR}/${name}.wxs")
  set(LUMETRA_MSI_VERSION "${version}")
  # The first version above every build of this one.
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)" ignored "${version}")
  math(EXPR next_build "${CMAKE_MATCH_3} + 1")
  set(LUMETRA_MSI_NEXT_BUILD "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${next_build}")
  configure_file("${PROJECT_SOURCE_DIR}/packaging/Lumetra.wxs.in" "${wxs}" @ONLY)
  set(build_msi "${PROJECT_SOURCE_DIR}/cmake/build_msi.cmake")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DSTAGE=${lumetra_stage}" "-DWXS=${wxs}" "-DOUTPUT=${output}"
            "-DINSTALLED=${lumetra_installed}" -P "${build_msi}"
    COMMAND "${lumetra_sign}" "${output}"
    DEPENDS ${lumetra_staged} "${lumetra_staged_icon}" "${wxs}" "${lumetra_sign}" "${build_msi}"
    COMMENT "Building the installer ${output}"
    VERBATIM)
endfunction()

# What the installer is known by: the name in the Start menu and in Apps & features, the
# upgrade code shared by every version, and the machine's registry key where it keeps the
# folder it was installed in.
set(LUMETRA_PRODUCT_NAME "ORVEL Projector LOGO Loader")
set(LUMETRA_UPGRADE_CODE "4B4E06D8-3565-488D-A51B-3162AF01DD22")
set(LUMETRA_REGISTRY_KEY "Software\\${LUMETRA_COMPANY}\\Lumetra")
set(LUMETRA_MSI "${CMAKE_BINARY_DIR}/Lumetra-${PROJECT_VERSION}-x64.msi")
lumetra_msi("${LUMETRA_MSI}" "${PROJECT_VERSION}")
add_custom_target(msi DEPENDS "${LUMETRA_MSI}")
