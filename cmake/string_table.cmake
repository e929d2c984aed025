# The library's string table for platform/posix/resources.cpp, from the same .rc file the
# Windows build compiles: its C-style literals are taken as they are.
set(strings_rc ${CMAKE_SOURCE_DIR}/resources/strings.rc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${strings_rc})
file(STRINGS ${strings_rc} string_lines REGEX "^[ \t]*[0-9]+[ \t]+\"")
set(string_table "// Generated from resources/strings.rc.\n")
foreach(line IN LISTS string_lines)
  string(REGEX REPLACE "^[ \t]*([0-9]+)[ \t]+(\".*\")[ \t]*$" "{\\1, \\2}," entry "${line}")
  string(APPEND string_table "${entry}\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/string_table.inc CONTENT "${string_table}")
