# Writes the manual page: runs the game with --help, then make_man.py on what it printed.
#   cmake -DGAME=... -DEMULATOR=... -DPYTHON=... -DSOURCE_DIR=... -DOUTPUT=...
#         -DDATE=... -DVERSION=... -DDATADIR=... -DGAMESDIR=... -DDOCDIR=... -P man_page.cmake
# EMULATOR: the cross-compiling emulator and its arguments, separated by "|"; empty for none.
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
set(help "${OUTPUT}.help")
execute_process(COMMAND ${EMULATOR} "${GAME}" --help OUTPUT_FILE "${help}"
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GAME} --help failed (${status}): ${errors}")
endif()
execute_process(COMMAND "${PYTHON}" "${SOURCE_DIR}/make_man.py" "${help}"
                        "${SOURCE_DIR}/tanvek.6.in" "${OUTPUT}"
                        "PREFIX=@PREFIX@" "DATE=${DATE}" "VERSION=${VERSION}" "DATADIR=${DATADIR}"
                        "GAMESDIR=${GAMESDIR}" "DOCDIR=${DOCDIR}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_man.py could not write ${OUTPUT}")
endif()
