# The release package (scripts/release.sh): CPack's ZIP of the install
# rules below, vektoma-native-<version>-win32.zip, holding the host flavour
# of the plug-in as it ships (without debug sections), its debug file, the
# installation note, a template of the installation record and SHA256SUMS
# of these. The texts get Windows line ends. CPack takes every time stamp
# of the archive from SOURCE_DATE_EPOCH, which scripts/release.sh sets.
set(vt_package ${PROJECT_BINARY_DIR}/packaging)
configure_file(packaging/INSTALL.txt.in ${vt_package}/INSTALL.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(packaging/vektoma.reg ${vt_package}/vektoma.reg @ONLY NEWLINE_STYLE CRLF)
install(FILES ${vt_package}/INSTALL.txt ${vt_package}/vektoma.reg
  $<TARGET_FILE:vtdrx_host> $<TARGET_FILE:vtdrx_host>.debug DESTINATION .)
install(CODE "set(VT_PACKAGE_FILES INSTALL.txt vektoma.reg vtdrx.dll vtdrx.dll.debug)")
install(SCRIPT packaging/sha256sums.cmake)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vektoma-native)
set(CPACK_PACKAGE_VENDOR Vektoma)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME vektoma-native-${PROJECT_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
# Owner 0 of every entry where CPack can be told (CMake 4.3 and later);
# earlier ones write the packing user's.
set(CPACK_ARCHIVE_UID 0)
set(CPACK_ARCHIVE_GID 0)
include(CPack)
