# Installs one file with the installed folders written in where it holds @FACETOR_DATA_DIR@ or
# @FACETOR_BIN_DIR@, gzipped (gzip -9n: no name, no time stamp) when GZIP is given, as manual
# pages are kept.
#
#   cmake -DFILE=... -DDESTINATION=... -DDATA_DIR=... -DBIN_DIR=... [-DGZIP=1] -P install_filled.cmake
file(READ ${FILE} text)
string(REPLACE "@FACETOR_DATA_DIR@" "${DATA_DIR}" text "${text}")
string(REPLACE "@FACETOR_BIN_DIR@" "${BIN_DIR}" text "${text}")
get_filename_component(name ${FILE} NAME)
file(MAKE_DIRECTORY ${DESTINATION})
file(WRITE ${DESTINATION}/${name} "${text}")
if(GZIP)
  execute_process(COMMAND gzip -9nf ${DESTINATION}/${name} COMMAND_ERROR_IS_FATAL ANY)
  set(name ${name}.gz)
endif()
message(STATUS "Installing: ${DESTINATION}/${name}")
