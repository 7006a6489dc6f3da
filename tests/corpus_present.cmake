# Run as a test (cmake -DDIR=<corpus> -P corpus_present.cmake): in CI the
# corpus must be there when the tests run, not only when the build was
# configured, or its tests would skip without a word.
if("$ENV{CI}" STREQUAL "true" AND NOT IS_DIRECTORY "${DIR}")
  message(FATAL_ERROR "no corpus at ${DIR}")
endif()
