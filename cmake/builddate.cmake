# SPDX-License-Identifier: MIT
# Writes OUTPUT, a header defining MORVANE_BUILD_DATE as the compiler's
# __DATE__ would ("Dec 20 2026", the day padded with a space), from the
# build's own clock or SOURCE_DATE_EPOCH when that is set, so that two
# builds of one tree at one SOURCE_DATE_EPOCH are the same bytes. Run at
# every build; the header is rewritten only when the date changed.
#   cmake -DOUTPUT=path -P builddate.cmake
string(TIMESTAMP month "%m" UTC)
string(TIMESTAMP day "%d" UTC)
string(TIMESTAMP year "%Y" UTC)
set(names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
math(EXPR index "${month} - 1")
list(GET names ${index} name)
string(REGEX REPLACE "^0" " " day "${day}")
set(content "// Generated at build time by cmake/builddate.cmake.\n#define MORVANE_BUILD_DATE \"${name} ${day} ${year}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
