# The plug-in for the real host (Windows): the same objects as vtdrx, but the
# sds_ functions are imported from the host's executable (bricscad.exe) and
# the runtime's functions from DD_Root_2.06_8.dll, through import libraries
# made from module definition files of our own (host/bricscad.def,
# platform/odrx/DD_Root_2.06_8.def). The runtime is built by Microsoft's
# compiler: each import there gives the g++ name that the plug-in's objects
# refer to and, after "==", the decorated name the runtime exports.
# The result is host/vtdrx.dll in the build folder.
find_program(VT_DLLTOOL i686-w64-mingw32-dlltool REQUIRED)
set(VT_HOST_DIR ${PROJECT_BINARY_DIR}/host)
set(VT_HOST_IMPORT_LIBS)
# dlltool names the library's symbols after the output as given: a name
# without a folder keeps the build folder out of the plug-in.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/implib)
foreach(def host/bricscad.def platform/odrx/DD_Root_2.06_8.def)
  get_filename_component(name ${def} NAME)
  string(REGEX REPLACE "\\.def$" "" stem "${name}")
  set(lib ${PROJECT_BINARY_DIR}/implib/lib${stem}.a)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${VT_DLLTOOL} -d ${PROJECT_SOURCE_DIR}/${def} -l lib${stem}.a
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/implib
    DEPENDS ${PROJECT_SOURCE_DIR}/${def}
    COMMENT "Import library ${lib} from ${def}")
  list(APPEND VT_HOST_IMPORT_LIBS ${lib})
endforeach()
add_custom_target(vt_host_import_libs DEPENDS ${VT_HOST_IMPORT_LIBS})

add_library(vtdrx_host SHARED $<TARGET_OBJECTS:vt_module> ${VT_ENTRY_POINTS_DIR}/vtdrx.def)
set_target_properties(vtdrx_host PROPERTIES OUTPUT_NAME vtdrx PREFIX ""
  RUNTIME_OUTPUT_DIRECTORY ${VT_HOST_DIR} ARCHIVE_OUTPUT_DIRECTORY ${VT_HOST_DIR})
add_dependencies(vtdrx_host vt_host_import_libs)
target_link_libraries(vtdrx_host PRIVATE vt_build_options vt_startup vt_menus vt_sumsort vt_platform
  ${VT_HOST_IMPORT_LIBS})
