# cmake -DREADME=README.md -DLICENSE=LICENSE -DVERSION=0.10 -DOUT=dir -P WindowsTexts.cmake
# Writes the Windows packages' texts with CR LF line ends: README.txt, a title
# with the version and the README's user sections (the parts between "<!-- user:begin -->" and
# "<!-- user:end -->", without pictures), and LICENSE.txt.
# Plain string operations only: the texts hold semicolons, which CMake lists
# would split.
cmake_minimum_required(VERSION 3.20)

foreach(var README LICENSE VERSION OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "WindowsTexts.cmake needs -D${var}=...")
  endif()
endforeach()

set(begin_mark "<!-- user:begin -->\n")
set(end_mark "<!-- user:end -->")
file(READ "${README}" rest)
set(user "")
while(TRUE)
  string(FIND "${rest}" "${begin_mark}" at)
  if(at EQUAL -1)
    break()
  endif()
  string(LENGTH "${begin_mark}" length)
  math(EXPR at "${at} + ${length}")
  string(SUBSTRING "${rest}" ${at} -1 rest)
  string(FIND "${rest}" "${end_mark}" stop)
  if(stop EQUAL -1)
    message(FATAL_ERROR "${README}: a user section is not closed by ${end_mark}")
  endif()
  string(SUBSTRING "${rest}" 0 ${stop} section)
  string(APPEND user "\n${section}")
  string(SUBSTRING "${rest}" ${stop} -1 rest)
  string(LENGTH "${end_mark}" length)
  string(SUBSTRING "${rest}" ${length} -1 rest)
endwhile()
if(user STREQUAL "")
  message(FATAL_ERROR "${README}: no user sections marked with ${begin_mark}")
endif()
set(user "# Quorvel ${VERSION}\n${user}")

# Pictures mean nothing in a text file; runs of blank lines become one.
string(REGEX REPLACE "(^|\n)!\\[[^\n]*" "\\1" user "${user}")
string(REGEX REPLACE "\n\n\n+" "\n\n" user "${user}")
string(STRIP "${user}" user)
string(REPLACE "\n" "\r\n" user "${user}\n")

file(READ "${LICENSE}" license)
string(REPLACE "\r\n" "\n" license "${license}")
string(REPLACE "\n" "\r\n" license "${license}")

file(WRITE "${OUT}/README.txt" "${user}")
file(WRITE "${OUT}/LICENSE.txt" "${license}")
