# Installs a rendered manual page with the folder of the installed object files written in.
#
#   cmake -DPAGE=... -DDESTINATION=... -DDATA_DIR=... -P install.cmake
file(READ ${PAGE} text)
string(REPLACE "@FACETOR_DATA_DIR@" "${DATA_DIR}" text "${text}")
get_filename_component(name ${PAGE} NAME)
message(STATUS "Installing: ${DESTINATION}/${name}")
file(MAKE_DIRECTORY ${DESTINATION})
file(WRITE ${DESTINATION}/${name} "${text}")
