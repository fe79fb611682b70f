# Writes the Debian copyright file, in the machine-readable format 1.0, from LICENSE, so that the
# licence's text is kept once: its holders from the copyright line, its terms from the
# permission on (MIT is "Expat" in Debian's names).
#
#   cmake -DLICENSE=... -DOUT=... -P copyright.cmake
file(READ ${LICENSE} text)
if(NOT text MATCHES "Copyright \\(c\\) ([^\n]+)")
  message(FATAL_ERROR "${LICENSE} has no copyright line")
endif()
set(holders "${CMAKE_MATCH_1}")
string(FIND "${text}" "Permission is hereby granted" start)
if(start LESS 0)
  message(FATAL_ERROR "${LICENSE} is not the MIT licence")
endif()
string(SUBSTRING "${text}" ${start} -1 terms)
string(STRIP "${terms}" terms)
# A paragraph's text is indented by one blank; an empty line of it is a lone full stop.
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
file(WRITE ${OUT}
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: Facetor\n"
  "\n"
  "Files: *\n"
  "Copyright: ${holders}\n"
  "License: Expat\n"
  " ${terms}\n")
