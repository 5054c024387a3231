# A bounded fuzz run over a fresh copy of the seed corpus, kept in the build tree.
# Run with -DFUZZER=<exe> -DSEEDS=<dir> -DWORK=<dir> -DSECONDS=<n> [-DDICT=<file>]
# [-DMEMORY=<MB>] (the limit on the resident size and on one allocation; 1024 MB by default).
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/artifacts")
file(GLOB seeds "${SEEDS}/*")
list(FILTER seeds EXCLUDE REGEX "/\\.stamp$")
file(COPY ${seeds} DESTINATION "${WORK}/corpus")
if(NOT MEMORY)
  set(MEMORY 1024)
endif()
set(memory_options -rss_limit_mb=${MEMORY} -malloc_limit_mb=${MEMORY})
if(MEMORY LESS 1024)
  # AddressSanitizer holds freed memory back (256 MB by default) to catch its later use; under a
  # low limit that would count as the target's own.
  set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:quarantine_size_mb=32")
endif()
set(dict_option "")
if(DICT)
  set(dict_option "-dict=${DICT}")
endif()
# The time one input may take before it counts as a hang: long enough that a sanitizer build on a
# machine busy with other work does not report a slow input as one.
set(timeout_option -timeout=60)
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} ${memory_options} ${timeout_option} ${dict_option}
          -artifact_prefix=${WORK}/artifacts/ "${WORK}/corpus"
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(GLOB artifacts "${WORK}/artifacts/*")
  message(FATAL_ERROR "the fuzzer failed (${result}); artifacts: ${artifacts}")
endif()
