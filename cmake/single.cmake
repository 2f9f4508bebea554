# Joins the project's sources into one file that builds alone, for judges
# that take a checker as a single source:
#   cmake -DOUT=file.cpp -DSOURCES="a.h|b.cpp|..." -P cmake/single.cmake
# The project's own #include "..." lines are dropped: every header comes
# before the sources that use it.
string(REPLACE "|" ";" SOURCES "${SOURCES}")
set(text "// Made by the build from the project's sources; edit those instead.\n")
foreach(source IN LISTS SOURCES)
  file(READ "${source}" content)
  string(REGEX REPLACE "(^|\n)#include \"[^\n]*" "\\1" content "${content}")
  get_filename_component(name "${source}" NAME)
  string(APPEND text "\n// ${name}\n${content}")
endforeach()
file(WRITE "${OUT}.tmp" "${text}")
file(RENAME "${OUT}.tmp" "${OUT}")
