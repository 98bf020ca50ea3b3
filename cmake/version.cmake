# The project's version (project(... VERSION)) in a VERSIONINFO resource of
# a Windows module, compiled by the toolchain's resource compiler:
#   vt_version_resource(<target> <file name> "<description>")
# FILEVERSION and PRODUCTVERSION are the version's numbers with a zero
# fourth; the string table gives the version as written.
function(vt_version_resource target file description)
  set(VT_RC_FILE "${file}")
  set(VT_RC_DESCRIPTION "${description}")
  string(REGEX REPLACE "\\.[^.]*$" "" VT_RC_INTERNAL "${file}")
  set(VT_RC_NUMBERS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(VT_RC_TYPE VFT_APP)
  else()
    set(VT_RC_TYPE VFT_DLL)
  endif()
  set(rc ${PROJECT_BINARY_DIR}/version/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
