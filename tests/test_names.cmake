# Run as a test (cmake -DCTEST=<ctest> -DBUILD=<build> -DSOURCE=<source>
# -DCORPUS=<corpus> -P test_names.cmake): every test's name is short and
# the same in every checkout, so that a run's list can be compared with
# another's and a failing test named in a line.
execute_process(COMMAND "${CTEST}" -N --test-dir "${BUILD}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ctest -N failed: ${rc}")
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*" lines "${listing}")
list(LENGTH lines count)
if(count EQUAL 0)
  message(FATAL_ERROR "no tests listed")
endif()
set(bad "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^Test +#[0-9]+: " "" name "${line}")
  string(LENGTH "${name}" length)
  string(FIND "${name}" "${SOURCE}" inSource)
  string(FIND "${name}" "${CORPUS}" inCorpus)
  if(length GREATER 120 OR name MATCHES "[# ]" OR inSource GREATER -1 OR inCorpus GREATER -1)
    string(APPEND bad "  ${name}\n")
  endif()
endforeach()
if(NOT bad STREQUAL "")
  message(FATAL_ERROR "test names that are long or depend on the checkout:\n${bad}")
endif()
