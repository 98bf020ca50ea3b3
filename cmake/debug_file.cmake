# vt_separate_debug_file(<target>): after each link the module's debug
# information moves to <module>.debug beside it (vtdrx.dll.debug), and the
# module keeps no debug sections and no symbol table, only a debug link:
# the debug file's name and its CRC-32, by which gdb and addr2line find it
# and know it belongs (scripts/symbolize.sh). Both are written beside their
# final names and renamed over them, with the time stamp of
# cmake/reproducible.cmake.
function(vt_separate_debug_file target)
  set(module $<TARGET_FILE_NAME:${target}>)
  set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VT_SOURCE_DATE_EPOCH} ${CMAKE_OBJCOPY})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${objcopy} --only-keep-debug ${module} ${module}.debug.part
    COMMAND ${CMAKE_COMMAND} -E rename ${module}.debug.part ${module}.debug
    COMMAND ${objcopy} --strip-all --add-gnu-debuglink=${module}.debug ${module} ${module}.part
    COMMAND ${CMAKE_COMMAND} -E rename ${module}.part ${module}
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Debug information of ${target} to ${module}.debug" VERBATIM)
endfunction()
