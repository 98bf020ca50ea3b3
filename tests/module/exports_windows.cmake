# The plug-in DLL exports exactly its three entry points: the runtime's two
# queries under their decorated C++ names and acrxEntryPoint under its plain
# name, no other name and nothing by ordinal alone. Reads the export table
# with the toolchain's objdump:
#   cmake -DOBJDUMP=<objdump> -DPLUGIN=<vtdrx.dll> -DEXPECTED=<name|name|name> -P exports_windows.cmake
execute_process(COMMAND "${OBJDUMP}" -p "${PLUGIN}"
  OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PLUGIN} failed: ${status}")
endif()

string(REPLACE "|" ";" expected "${EXPECTED}")
list(SORT expected)

# Every exported address, named or not.
if(NOT dump MATCHES "Export Address Table[ \t]+([0-9a-fA-F]+)")
  message(FATAL_ERROR "${PLUGIN} has no export table")
endif()
math(EXPR addresses "0x${CMAKE_MATCH_1}")

# The names, one "[   n] name" line each after the table's heading.
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PLUGIN} exports no names")
endif()
string(SUBSTRING "${dump}" ${at} -1 table)
string(REGEX REPLACE "\n[ \t]*\n.*" "" table "${table}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" lines "${table}")
set(names)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${line}")
  string(STRIP "${name}" name)
  list(APPEND names "${name}")
endforeach()
list(SORT names)

if(NOT names STREQUAL expected OR NOT addresses EQUAL 3)
  list(JOIN names ", " found)
  message(FATAL_ERROR "${PLUGIN} exports ${addresses} addresses, named: ${found}")
endif()
message(STATUS "exports: ${names}")
