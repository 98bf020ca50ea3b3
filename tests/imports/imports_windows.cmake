# A Windows module loads on Windows XP SP3: it imports by name only
# functions on the list ALLOWED, no function by ordinal alone and nothing
# through a delay-load table, and its header asks for no subsystem later
# than XP's (5.1). Reads the module with the toolchain's objdump, or reads
# DUMP, a saved objdump -p output:
#   cmake -DOBJDUMP=<objdump> -DBINARY=<module> -DALLOWED=<list> -P imports_windows.cmake
#   cmake -DDUMP=<objdump -p output> -DALLOWED=<list> -P imports_windows.cmake
cmake_minimum_required(VERSION 3.25)

if(DEFINED DUMP)
  file(READ "${DUMP}" dump)
  set(BINARY "${DUMP}")
else()
  execute_process(COMMAND "${OBJDUMP}" -p "${BINARY}"
    OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${BINARY} failed: ${status}")
  endif()
endif()

# The list: "DLL function" a line, "DLL *" for all of a DLL, # comments.
file(STRINGS "${ALLOWED}" lines)
set(allowed)
set(number 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^([^ \t]+)[ \t]+([^ \t]+)$")
    message(FATAL_ERROR "${ALLOWED}:${number}: not \"DLL function\": ${line}")
  endif()
  string(TOLOWER "${CMAKE_MATCH_1}" dll)
  set(entry "${dll}!${CMAKE_MATCH_2}")
  if(entry IN_LIST allowed)
    message(FATAL_ERROR "${ALLOWED}:${number}: listed twice: ${line}")
  endif()
  list(APPEND allowed "${entry}")
endforeach()

set(faults)

if(NOT dump MATCHES "MajorSubsystemVersion[ \t]+([0-9]+)[\r\n]+MinorSubsystemVersion[ \t]+([0-9]+)")
  message(FATAL_ERROR "${BINARY}: no subsystem version in the header")
endif()
set(subsystem "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
if(CMAKE_MATCH_1 GREATER 5 OR (CMAKE_MATCH_1 EQUAL 5 AND CMAKE_MATCH_2 GREATER 1))
  list(APPEND faults "subsystem version ${subsystem} (Windows XP runs 5.1 and earlier)")
endif()

if(dump MATCHES "Entry d [0-9a-fA-F]+ ([0-9a-fA-F]+) Delay Import Directory")
  if(NOT CMAKE_MATCH_1 MATCHES "^0+$")
    list(APPEND faults "a delay-load import table, which this check does not read")
  endif()
endif()

# The import tables run from their heading to the next line that starts in
# the first column; in them each DLL's name is followed by one line for
# each function it supplies: address, hint or ordinal, name ("<none>" for
# an import by ordinal).
string(FIND "${dump}" "The Import Tables" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${BINARY} has no import table")
endif()
string(SUBSTRING "${dump}" ${at} -1 tables)
string(FIND "${tables}" "\n" at)
string(SUBSTRING "${tables}" ${at} -1 tables)
string(REGEX REPLACE "\n[A-Za-z].*" "" tables "${tables}")
string(REPLACE ";" "\\;" tables "${tables}")
string(REPLACE "\n" ";" tables "${tables}")
set(dll "")
set(count 0)
foreach(line IN LISTS tables)
  if(line MATCHES "DLL Name: ([^ \t\r]+)")
    set(dll "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^\t[0-9a-fA-F]+\t +([0-9]+) +([^ \t\r]+)")
    if(dll STREQUAL "")
      message(FATAL_ERROR "${BINARY}: an import outside a DLL's table: ${line}")
    endif()
    math(EXPR count "${count} + 1")
    string(TOLOWER "${dll}" key)
    if(CMAKE_MATCH_2 STREQUAL "<none>")
      list(APPEND faults "${dll} by ordinal ${CMAKE_MATCH_1}")
    elseif(NOT "${key}!${CMAKE_MATCH_2}" IN_LIST allowed AND NOT "${key}!*" IN_LIST allowed)
      list(APPEND faults "${dll}!${CMAKE_MATCH_2}")
    endif()
  elseif(line MATCHES "^[ \t\r]*$")
    set(dll "")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${BINARY}: no imports read from its import table")
endif()

if(faults)
  list(JOIN faults "\n  " found)
  message(FATAL_ERROR "${BINARY} would not load on Windows XP SP3, or imports what "
                      "${ALLOWED} does not list:\n  ${found}")
endif()
message(STATUS "${BINARY}: ${count} imports, all listed; subsystem ${subsystem}")
