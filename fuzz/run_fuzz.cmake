# A bounded fuzz run over a fresh copy of the seed corpus, kept in the build tree.
# Run with -DFUZZER=<exe> -DSEEDS=<dir> -DWORK=<dir> -DSECONDS=<n> [-DDICT=<file>].
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/artifacts")
file(GLOB seeds "${SEEDS}/*")
list(FILTER seeds EXCLUDE REGEX "/\\.stamp$")
file(COPY ${seeds} DESTINATION "${WORK}/corpus")
set(dict_option "")
if(DICT)
  set(dict_option "-dict=${DICT}")
endif()
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -rss_limit_mb=1024 -timeout=5 ${dict_option}
          -artifact_prefix=${WORK}/artifacts/ "${WORK}/corpus"
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the fuzzer failed (${result}); see ${WORK}/artifacts")
endif()
