# Joins the page's parts into the one document the program serves: the style
# sheets in place of the line @PAGE_STYLE@, the first script's parts in place
# of @PAGE_FIRST@, the scripts in place of @PAGE_SCRIPT@, each in the order
# given, the system's name in place of @PAGE_SYSTEM@, and the fonts' slices
# (FONTS, made by slice_fonts.py) in place of the lines @PAGE_FONTS@ (their
# @font-face rules) and @PAGE_PRELOAD@ (the first slices, asked for at once).
# Run by the build as
#   cmake -DDIR=<parts> -DMARKUP=page.html -DSTYLE=a.css,b.css -DFIRST=f.js -DSCRIPT=a.js,b.js -DSYSTEM=Linux -DFONTS=<dir> -DOUT=<page> -P join_page.cmake
# Lists come comma-separated, as semicolons don't survive a build command.
function(joined names separator out)
  string(REPLACE "," ";" names "${names}")
  set(text "")
  set(first TRUE)
  foreach(name IN LISTS names)
    file(READ "${DIR}/${name}" part)
    if(NOT first)
      string(APPEND text "${separator}")
    endif()
    string(APPEND text "${part}")
    set(first FALSE)
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${DIR}/${MARKUP}" page)
joined("${STYLE}" "" style)
joined("${FIRST}" "\n" first)
joined("${SCRIPT}" "\n" script)
foreach(mark STYLE FIRST SCRIPT PRELOAD)
  string(FIND "${page}" "@PAGE_${mark}@\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${MARKUP} has no line @PAGE_${mark}@")
  endif()
endforeach()
string(FIND "${style}" "@PAGE_FONTS@\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the style sheets have no line @PAGE_FONTS@")
endif()
file(READ "${FONTS}/fonts.css" faces)
file(READ "${FONTS}/preload.html" preload)
string(REPLACE "@PAGE_FONTS@\n" "${faces}" style "${style}")
string(REPLACE "@PAGE_PRELOAD@\n" "${preload}" page "${page}")
string(REPLACE "@PAGE_STYLE@\n" "${style}" page "${page}")
string(REPLACE "@PAGE_FIRST@\n" "${first}" page "${page}")
string(REPLACE "@PAGE_SCRIPT@\n" "${script}" page "${page}")
string(REPLACE "@PAGE_SYSTEM@" "${SYSTEM}" page "${page}")
file(WRITE "${OUT}" "${page}")
