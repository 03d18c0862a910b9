# Writes a C++ header that holds text files as constants, for the build to embed files that are
# kept in another language (the pages' style sheets and script). Run with
#   cmake -DOUTPUT=<header> -DSOURCE_DIR=<folder> -DTEXTS=<Name=file,Name=file,...> -P embed_texts.cmake
# Each Name becomes `inline constexpr std::string_view Name` in namespace roster, holding the bytes
# of SOURCE_DIR/file exactly: they are read as hexadecimal and written back as \x escapes, so no
# byte (a semicolon, a backslash, a quote, a carriage return, the last newline) is lost or changed.
cmake_minimum_required(VERSION 3.20)

foreach(required OUTPUT SOURCE_DIR TEXTS)
  if(NOT ${required})
    message(FATAL_ERROR "embed_texts.cmake: give -D${required}=...")
  endif()
endforeach()

# The bytes per line of a constant in the header.
set(bytes_per_line 24)

string(REPLACE "," ";" texts "${TEXTS}")
set(header "// Text files as constants, written by cmake/embed_texts.cmake at build time from the files\n")
string(APPEND header "// named below, which are the ones to edit.\n")
string(APPEND header "#pragma once\n\n#include <string_view>\n\nnamespace roster {\n")
foreach(text IN LISTS texts)
  if(NOT text MATCHES "^([A-Za-z][A-Za-z0-9]*)=([^=]+)$")
    message(FATAL_ERROR "embed_texts.cmake: \"${text}\" is not of the form Name=file")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(file ${CMAKE_MATCH_2})
  if(NOT EXISTS ${SOURCE_DIR}/${file})
    message(FATAL_ERROR "embed_texts.cmake: ${SOURCE_DIR}/${file} does not exist")
  endif()
  file(READ ${SOURCE_DIR}/${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(APPEND header "\n// ${file}, ${size} bytes.\n")
  if(size EQUAL 0)
    string(APPEND header "inline constexpr std::string_view ${name} = {};\n")
    continue()
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  # One quoted piece per line of the header (an escape is 4 characters); adjacent string literals
  # join into one.
  math(EXPR step "4 * ${bytes_per_line}")
  math(EXPR last "4 * ${size} - 1")
  set(lines "")
  foreach(offset RANGE 0 ${last} ${step})
    string(SUBSTRING "${escaped}" ${offset} ${step} piece)
    string(APPEND lines "    \"${piece}\"\n")
  endforeach()
  string(APPEND header "inline constexpr std::string_view ${name}{\n${lines}    , ${size}};\n")
endforeach()
string(APPEND header "\n}  // namespace roster\n")

file(WRITE ${OUTPUT} "${header}")
