# cmake -DIN=docs/quorvel-cli.1 -DOUT=file -DVERSION=0.10 -P ManPage.cmake
# Writes the man page with the project's version in its header
# (.TH ... "quorvel-cli VERSION" ...), so the packaged page names the version
# the package has.
cmake_minimum_required(VERSION 3.20)
file(READ "${IN}" page)
set(header "^(\\.TH [^\n]*\")quorvel-cli [^\"\n]*\"")
if(NOT page MATCHES "${header}")
  message(FATAL_ERROR "${IN}: the first line is no .TH header with a \"quorvel-cli VERSION\" field")
endif()
string(REGEX REPLACE "${header}" "\\1quorvel-cli ${VERSION}\"" page "${page}")
file(WRITE "${OUT}" "${page}")
