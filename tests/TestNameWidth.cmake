# Fails when a CTest result line of this build would pass 80 columns. CTest prints
#   "123/400 Test #123: NAME ....   Passed    0.01 sec"
# and pads every name with dots to the longest name (at least 30), so the longest name decides
# the width of every line. Run by the test names.fit_80_columns:
#   cmake -DCTEST=<ctest> -DBUILD_DIR=<build folder> -P TestNameWidth.cmake

set(SCREEN_COLUMNS 80)
set(DOTS_AFTER_NAME 4)  # a space and at least three dots follow the longest name
set(STATUS_FIELD 21)    # "   Passed    0.01 sec"

execute_process(COMMAND ${CTEST} --test-dir ${BUILD_DIR} --show-only=json-v1
                OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest could not list the tests of ${BUILD_DIR}: ${errors}")
endif()
string(JSON count LENGTH "${listing}" tests)

# "123/400 Test #123: ": the two counts and the test number are as wide as the number of tests.
string(LENGTH "${count}" digits)
math(EXPR nameLimit "${SCREEN_COLUMNS} - (3 * ${digits} + 10) - ${DOTS_AFTER_NAME} - ${STATUS_FIELD}")

set(tooLong "")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON name GET "${listing}" tests ${index} name)
  string(LENGTH "${name}" length)
  if(length GREATER nameLimit)
    string(APPEND tooLong "\n  ${length}  ${name}")
  endif()
endforeach()
if(tooLong)
  message(FATAL_ERROR "These CTest names are longer than ${nameLimit} characters, so the result "
                      "lines pass ${SCREEN_COLUMNS} columns (rule in docs/architecture.md):${tooLong}")
endif()
message(STATUS "Every CTest name fits in ${nameLimit} characters.")
