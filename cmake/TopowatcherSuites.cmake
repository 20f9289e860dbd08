# Run after a test program links: lists its GoogleTest suites and writes the
# CTest file that registers one test per suite, the program run with a
# filter for that suite. One process per suite rather than per test: the
# start-up of a sanitized program and its leak check at exit cost more than
# most tests do. A program of several suites is also run whole once.
#
#   cmake -D PROGRAM=<path> -D OUT=<file> -D NAME=<program name>
#         -D TIMEOUT=<seconds per test> -D LABELS=<labels> -D WORKDIR=<dir>
#         -P TopowatcherSuites.cmake
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
  WORKING_DIRECTORY ${WORKDIR}
  TIMEOUT 60
  RESULT_VARIABLE status
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}${errors}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(line MATCHES "^  ([^ ]+)" AND suite)
    # A test its author turned off stays off: it is only run on purpose.
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
      math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
  endif()
endforeach()

# Without the times of an earlier run (a fresh build) CTest starts the
# costliest tests first by this estimate: a suite's tests, weighted by the
# time its folder allows a test and by whether real peers or a display
# take part.
math(EXPR weight "${TIMEOUT} / 300")
if(weight LESS 1)
  set(weight 1)
endif()
if(LABELS MATCHES "peer|xvfb")
  math(EXPR weight "${weight} * 2")
endif()
set(script "set(${NAME}_TESTS \"\")\n")
foreach(suite IN LISTS suites)
  if(count_${suite} EQUAL 0)
    continue()
  endif()
  # Each test keeps the time it had when it ran alone.
  math(EXPR limit "${TIMEOUT} * ${count_${suite}}")
  math(EXPR cost "${weight} * ${count_${suite}}")
  string(APPEND script
    "add_test([==[${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
    " TIMEOUT ${limit} COST ${cost} LABELS [==[${LABELS}]==])\n"
    "list(APPEND ${NAME}_TESTS [==[${suite}]==])\n")
endforeach()
# The program run once whole as well, all its suites in one process: state
# that one suite leaves behind for the next (a global, a singleton, a
# window) shows only there. Programs of real peers or a display are left
# out: each of their tests drives programs of its own from outside, and
# their suites are the suite's slowest.
list(LENGTH suites suite_count)
if(suite_count GREATER 1 AND NOT LABELS MATCHES "peer|xvfb")
  set(limit 0)
  set(cost 0)
  foreach(suite IN LISTS suites)
    math(EXPR limit "${limit} + ${TIMEOUT} * ${count_${suite}}")
    math(EXPR cost "${cost} + ${weight} * ${count_${suite}}")
  endforeach()
  # A folder of its own: it runs beside the program's suites.
  file(MAKE_DIRECTORY ${WORKDIR}/${NAME}.whole)
  string(APPEND script
    "add_test([==[${NAME}.whole]==] [==[${PROGRAM}]==])\n"
    "set_tests_properties([==[${NAME}.whole]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}/${NAME}.whole]==]"
    " TIMEOUT ${limit} COST ${cost})\n"
    "list(APPEND ${NAME}_TESTS [==[${NAME}.whole]==])\n")
endif()
file(WRITE ${OUT} "${script}")
