# The plug-in's three exported names: the one place they are written. The
# linker's export list (Linux) or module definition file (Windows), the host
# command's loader and the export tests are made from them.
#
# The runtime finds the two odrx functions under their C++ names, decorated
# as the runtime's compiler decorates them: on Windows Microsoft's, where the
# host is built; on Linux the GNU names of the simulated host. The plug-in is
# built by g++ on both, so on Windows each decorated name is an alias of the
# function's GNU name.
set(VT_API_VERSION_GNU_NAME "_Z17odrxGetAPIVersionRiS_S_S_")
set(VT_CREATE_MODULE_GNU_NAME "_Z22odrxCreateModuleObjectRP11HINSTANCE__")
if(WIN32)
  set(VT_API_VERSION_EXPORT "?odrxGetAPIVersion@@YAXAAH000@Z")
  set(VT_CREATE_MODULE_EXPORT "?odrxCreateModuleObject@@YAPAVOdRxModule@@AAPAUHINSTANCE__@@@Z")
else()
  set(VT_API_VERSION_EXPORT "${VT_API_VERSION_GNU_NAME}")
  set(VT_CREATE_MODULE_EXPORT "${VT_CREATE_MODULE_GNU_NAME}")
endif()
set(VT_ENTRY_POINT_EXPORT "acrxEntryPoint")
set(VT_PLUGIN_EXPORTS "${VT_API_VERSION_EXPORT}" "${VT_CREATE_MODULE_EXPORT}" "${VT_ENTRY_POINT_EXPORT}")

set(VT_ENTRY_POINTS_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/entry_points.h.in
  ${VT_ENTRY_POINTS_DIR}/module/entry_points.h @ONLY)
if(WIN32)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/vtdrx.def.in ${VT_ENTRY_POINTS_DIR}/vtdrx.def @ONLY)
else()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/exports.map.in ${VT_ENTRY_POINTS_DIR}/exports.map @ONLY)
endif()
