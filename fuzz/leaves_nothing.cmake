# The bitmap fuzz target, stopped by libFuzzer on a finding, leaves nothing in the temporary
# folder. Run with -DFUZZER=<exe> -DMAKE_SEEDS=<fuzz_make_seeds> -DWORK=<dir>.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/tmp")
execute_process(COMMAND "${MAKE_SEEDS}" --run-length "${WORK}/large.bmp" RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "cannot write ${WORK}/large.bmp")
endif()
# The file is small, but decoding it needs more than the 1 MB that one allocation may take
# here: libFuzzer stops on that as on a finding, after the target has written its input.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${WORK}/tmp "${FUZZER}" -malloc_limit_mb=1
          -artifact_prefix=${WORK}/ "${WORK}/large.bmp"
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the fuzzer found nothing to stop on:\n${output}")
endif()
file(GLOB left "${WORK}/tmp/*")
if(left)
  message(FATAL_ERROR "left behind: ${left}")
endif()
