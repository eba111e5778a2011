# Fails when a test of this build would run without the build's own TMPDIR: such a test puts
# its files in the shared /tmp, where the same test of another build, run at the same time,
# meets them (one wipes the other's directory, two games play in one directory at once).
# Run as: cmake -DCTEST=<ctest> -DBUILD_DIR=<dir> -DTMP=<the tests' TMPDIR> -P <this file>
execute_process(COMMAND ${CTEST} --show-only=json-v1 WORKING_DIRECTORY ${BUILD_DIR}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest could not list the tests (${status})")
endif()
# Parsing the whole listing once per test takes far too long: ctest writes it one value to a
# line, each test an object that opens at the fourth column, its name at the sixth.
string(FIND "${listing}" "\n  \"tests\" : " at)
string(SUBSTRING "${listing}" ${at} -1 listing)
# Square brackets and semicolons would make a list of the lines split elsewhere.
string(REGEX REPLACE "[][;]" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(name "")
set(count 0)
set(without "")
foreach(line IN LISTS lines ITEMS "    {")
  if(line STREQUAL "    {")
    if(NOT name STREQUAL "" AND NOT name MATCHES "^TestTmp\\." AND NOT found)
      list(APPEND without ${name})
    endif()
    set(name "")
    set(found FALSE)
  elseif(line MATCHES "^      \"name\" : \"(.*)\",?$")
    set(name "${CMAKE_MATCH_1}")
    math(EXPR count "${count} + 1")
  elseif(line MATCHES "\"TMPDIR=${TMP}\"")
    set(found TRUE)
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no test found in ctest's listing")
endif()
list(LENGTH without missing)
if(missing GREATER 0)
  list(JOIN without "\n  " names)
  message(FATAL_ERROR "${missing} tests run without TMPDIR=${TMP}:\n  ${names}")
endif()
message(STATUS "all ${count} tests run with TMPDIR=${TMP}")
