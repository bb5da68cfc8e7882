# Writes a C++ source that holds files as byte arrays, each behind a function
#   std::string_view <name>()   in namespace kelo.
# Usage: cmake -DOUT=file.cpp -DENTRIES="name=path|name=path" [-DSOURCE_URL_ROOT=dir] -P embed.cmake
# A file under SOURCE_URL_ROOT gets a last line "//# sourceURL=kelo/<its path there>", so a
# script's errors in the page's console name it.
set(source "// Generated from the build inputs; do not edit.\n#include <string_view>\n\nnamespace kelo {\n")
string(REPLACE "|" ";" ENTRIES "${ENTRIES}")
foreach(entry IN LISTS ENTRIES)
  string(FIND "${entry}" "=" eq)
  string(SUBSTRING "${entry}" 0 ${eq} name)
  math(EXPR from "${eq} + 1")
  string(SUBSTRING "${entry}" ${from} -1 path)
  file(READ "${path}" hex HEX)
  if(SOURCE_URL_ROOT)
    file(RELATIVE_PATH relative "${SOURCE_URL_ROOT}" "${path}")
    if(NOT relative MATCHES "^[.][.]/")
      string(HEX "\n//# sourceURL=kelo/${relative}\n" tail)
      string(APPEND hex "${tail}")
    endif()
  endif()
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  string(APPEND source "\nnamespace {\nconstexpr unsigned char ${name}_bytes[] = {\n${bytes}0x00};\n}\n"
         "std::string_view ${name}() {\n"
         "    return {reinterpret_cast<const char*>(${name}_bytes), ${size}};\n}\n")
endforeach()
string(APPEND source "\n}  // namespace kelo\n")
file(WRITE "${OUT}.tmp" "${source}")
# Unchanged inputs leave the output untouched, so nothing recompiles.
configure_file("${OUT}.tmp" "${OUT}" COPYONLY)
file(REMOVE "${OUT}.tmp")
