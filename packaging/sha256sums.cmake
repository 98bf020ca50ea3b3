# Writes SHA256SUMS into the installation, beside the files it names, in
# sha256sum's form ("<hash>  <name>", a line each, in the order given).
# Run by the install rules of cmake/release.cmake, with VT_PACKAGE_FILES
# set to the names of the installed files.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(sums "")
foreach(name IN LISTS VT_PACKAGE_FILES)
  file(SHA256 "${root}/${name}" hash)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE "${root}/SHA256SUMS.part" "${sums}")
file(RENAME "${root}/SHA256SUMS.part" "${root}/SHA256SUMS")
message(STATUS "Installing: ${root}/SHA256SUMS")
