# Renders one manual page: saves the --help texts of TOOL (when given) into OUT's folder, then
# fills TEMPLATE with the README's text and those --help texts (render.awk).
#
#   cmake -DTEMPLATE=... -DOUT=... -DSOURCE_DIR=... [-DTOOL=...] -P render.cmake
get_filename_component(help_dir ${OUT} DIRECTORY)
if(TOOL)
  foreach(command help convert view check info)
    if(command STREQUAL "help")
      set(arguments --help)
    else()
      set(arguments ${command} --help)
    endif()
    execute_process(COMMAND ${TOOL} ${arguments} OUTPUT_FILE ${help_dir}/${command}.txt
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${TOOL} ${arguments} failed: ${status}")
    endif()
  endforeach()
endif()
execute_process(
  COMMAND awk -v src=${SOURCE_DIR} -v help=${help_dir} -f ${CMAKE_CURRENT_LIST_DIR}/render.awk
          ${TEMPLATE}
  OUTPUT_FILE ${OUT}.new RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rendering ${TEMPLATE} failed")
endif()
file(RENAME ${OUT}.new ${OUT})
