# Joins script parts into one file, in the order given, a line break between
# them. Run by the build as
#   cmake -DPARTS=/path/a.js,/path/b.js -DOUT=<file> -P join_script.cmake
string(REPLACE "," ";" parts "${PARTS}")
set(text "")
foreach(name IN LISTS parts)
  file(READ "${name}" part)
  string(APPEND text "${part}\n")
endforeach()
file(WRITE "${OUT}" "${text}")
