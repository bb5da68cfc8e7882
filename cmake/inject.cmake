# Joins the files a build injects into every page: the scripts into SCRIPT_OUT, the styles into
# STYLE_OUT, each file on lines of its own, in the order given.
# Usage: cmake -DSCRIPT_OUT=a.js -DSTYLE_OUT=a.css -DFILES="x.js|y.css" -P inject.cmake
set(scripts "")
set(styles "")
string(REPLACE "|" ";" FILES "${FILES}")
foreach(file IN LISTS FILES)
  file(READ "${file}" text)
  if(file MATCHES "[.]css$")
    string(APPEND styles "${text}\n")
  else()
    # A file without a final semicolon must not run on into the next one.
    string(APPEND scripts "${text}\n;\n")
  endif()
endforeach()
foreach(kind IN ITEMS SCRIPT STYLE)
  string(TOLOWER "${kind}s" variable)
  file(WRITE "${${kind}_OUT}.tmp" "${${variable}}")
  configure_file("${${kind}_OUT}.tmp" "${${kind}_OUT}" COPYONLY)
  file(REMOVE "${${kind}_OUT}.tmp")
endforeach()
