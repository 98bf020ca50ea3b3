# The host flavour of the plug-in imports from Windows' own DLLs, the host's
# executable and the runtime, and from nothing else (the simulated host
# above all):
#   cmake -DOBJDUMP=<objdump> -DPLUGIN=<host/vtdrx.dll> -P imports.cmake
execute_process(COMMAND "${OBJDUMP}" -p "${PLUGIN}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PLUGIN} failed: ${status}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
set(found)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^DLL Name: " "" name "${line}")
  string(STRIP "${name}" name)
  string(TOLOWER "${name}" name)
  list(APPEND found ${name})
endforeach()
list(REMOVE_DUPLICATES found)
set(system kernel32.dll advapi32.dll msvcrt.dll ntdll.dll)
set(bad)
foreach(name IN LISTS found)
  if(NOT name IN_LIST system AND NOT name STREQUAL "bricscad.exe"
     AND NOT name STREQUAL "dd_root_2.06_8.dll")
    list(APPEND bad ${name})
  endif()
endforeach()
if(bad OR NOT "bricscad.exe" IN_LIST found OR NOT "dd_root_2.06_8.dll" IN_LIST found)
  message(FATAL_ERROR "${PLUGIN} imports from: ${found}")
endif()
message(STATUS "imports from: ${found}")
