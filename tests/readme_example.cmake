# The README's framework example, as a program outside the tree would build
# it: the build is installed into a staging folder, the example's source and
# CMakeLists.txt are taken from the README as they stand there, built against
# the installed package once with CMake and once with pkg-config, and run on
# a Word fixture.
#   cmake -DBUILD=<build folder> -DWORK=<scratch folder> -DREADME=<README.md>
#         -DFIXTURE=<Word file> -DGOLDEN=<its converted RTF>
#         -DLIBDIR=<lib folder name> -DCXX=<compiler>
#         [-DFLAGS=<compile and link flags>] -DPKG_CONFIG=<pkg-config> -P readme_example.cmake

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# The first block of the language in the README, fences left out.
function(readme_block language var)
  file(READ ${README} text)
  if(NOT text MATCHES "```${language}\n([^`]*)```")
    message(FATAL_ERROR "no ${language} block in ${README}")
  endif()
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# The example converts the letter into HTML; the HTML writer's banner comes
# first and the letter's last line is in it.
function(expect_converted program)
  file(REMOVE ${WORK}/letter.html)
  run("${program}" ${program} ${FIXTURE} ${WORK}/letter.html)
  file(READ ${WORK}/letter.html html)
  if(NOT html MATCHES "^<!-- ====" OR NOT html MATCHES "</html>")
    message(FATAL_ERROR "${program} wrote no HTML of the letter:\n${html}")
  endif()
  execute_process(COMMAND ${program} ${README} ${WORK}/not.html RESULT_VARIABLE status
                  OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "${program} on a file that is no Word file ended with ${status}")
  endif()
endfunction()

set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
run("the install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
foreach(installed bin/lekvano include/lekvano/pd_Document.h include/lekvano/ut_types.h
                  ${LIBDIR}/liblekvano_shell.a ${LIBDIR}/liblekvano_util.a
                  ${LIBDIR}/cmake/lekvano/lekvanoConfig.cmake ${LIBDIR}/pkgconfig/lekvano.pc)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "the install left out ${installed}")
  endif()
endforeach()

readme_block(cpp source)
readme_block(cmake lists)
file(WRITE ${WORK}/src/convert_word.cpp "${source}")
file(WRITE ${WORK}/src/CMakeLists.txt "${lists}")

# With CMake: the package found under the staging prefix alone.
run("configuring the example" ${CMAKE_COMMAND} -S ${WORK}/src -B ${WORK}/cmake-build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX}
    "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
run("building the example" ${CMAKE_COMMAND} --build ${WORK}/cmake-build)
expect_converted(${WORK}/cmake-build/convert_word)

# With pkg-config.
run("pkg-config" ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig
    ${PKG_CONFIG} --cflags --libs lekvano)
string(STRIP "${run_output}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
run("building the example with pkg-config" ${CXX} ${flags} ${WORK}/src/convert_word.cpp
    ${pc_flags} -o ${WORK}/convert_word)
expect_converted(${WORK}/convert_word)

# The installed program converts the letter as the built one does.
run("the installed lekvano" ${CMAKE_COMMAND} -E copy ${FIXTURE} ${WORK}/letter.doc)
run("the installed lekvano" ${prefix}/bin/lekvano ${WORK}/letter.doc)
if(NOT run_output STREQUAL "\nProbably everything is All Right!\n")
  message(FATAL_ERROR "the installed lekvano said:\n${run_output}")
endif()
run("comparing the installed lekvano's RTF" ${CMAKE_COMMAND} -E compare_files ${GOLDEN} ${WORK}/letter.rtf)
