# The Windows modules are the same bytes from the same commit, whatever the
# folders of the sources and the build, and whenever they are built:
# - no folder in the debug information or in __FILE__: the sources' folder
#   is taken off their names (module/module.cpp) and the build folder
#   becomes "." (./generated/...), which is also each unit's compilation
#   folder, so that a debugger run from the sources' root finds the files;
# - one time in every time stamp: the linker and objcopy (cmake/debug_file.cmake)
#   write VT_SOURCE_DATE_EPOCH, in seconds since 1970, as the PE header's
#   and the export table's time, and the PE checksum the linker computes
#   over those bytes follows. scripts/release.sh gives the commit's time;
#   by default it is SOURCE_DATE_EPOCH from the environment, else 0.
set(VT_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}" CACHE STRING
  "Time stamp of the Windows modules, in seconds since 1970")
if(NOT VT_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  set(VT_SOURCE_DATE_EPOCH 0 CACHE STRING
    "Time stamp of the Windows modules, in seconds since 1970" FORCE)
endif()
# The build folder's map is given last, so that it wins inside the sources.
target_compile_options(vt_build_options INTERFACE
  "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/="
  "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VT_SOURCE_DATE_EPOCH})
