# Packs the committed tree of the checkout at SOURCE (its HEAD) as OUT/facetor-source.tar.gz, and
# writes OUT/source.json with the archive's name, commit and size for the page; where SOURCE is no
# git checkout (or GIT is missing) source.json says there is no archive. The archive is packed
# anew only when the commit changed.
#
#   cmake -DGIT=git -DSOURCE=dir -DOUT=dir -P source_archive.cmake
set(archive facetor-source.tar.gz)
set(commit "")
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE} rev-parse --short=12 HEAD
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(commit "")
  endif()
endif()

file(MAKE_DIRECTORY ${OUT})
if(commit STREQUAL "")
  file(REMOVE ${OUT}/${archive})
  file(WRITE ${OUT}/source.json "{\"archive\": null}\n")
  return()
endif()

set(told "")
if(EXISTS ${OUT}/source.json)
  file(READ ${OUT}/source.json told)
endif()
if(NOT told MATCHES "\"commit\": \"${commit}\"" OR NOT EXISTS ${OUT}/${archive})
  execute_process(COMMAND ${GIT} -C ${SOURCE} archive --format=tar.gz --prefix=facetor/
      -o ${OUT}/${archive} HEAD
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "git archive of ${SOURCE} failed")
  endif()
  file(SIZE ${OUT}/${archive} bytes)
  file(WRITE ${OUT}/source.json
    "{\"archive\": \"${archive}\", \"commit\": \"${commit}\", \"bytes\": ${bytes}}\n")
endif()
