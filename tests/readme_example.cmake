# The README's framework example, as a program outside the tree would build
# it: the build is installed into a staging folder, the example's source and
# CMakeLists.txt are taken from the README as they stand there, built against
# the installed package once with CMake and once with pkg-config, and run on
# a Word fixture; every installed header is compiled alone.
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

  # A suffix that no exporter has gives the native format.
  run("${program} into .pdf" ${program} ${FIXTURE} ${WORK}/letter.pdf)
  file(READ ${WORK}/letter.pdf native)
  if(NOT native MATCHES "^<\\?xml ")
    message(FATAL_ERROR "${program} wrote no native document into letter.pdf:\n${native}")
  endif()

  # Its input as its output, however named, is refused and stays as it was.
  file(REMOVE_RECURSE ${WORK}/in)
  file(MAKE_DIRECTORY ${WORK}/in)
  file(COPY_FILE ${FIXTURE} ${WORK}/in/letter.doc)
  file(CREATE_LINK ${WORK}/in/letter.doc ${WORK}/in/hard-link.doc)
  foreach(out letter.doc ./letter.doc hard-link.doc)
    execute_process(COMMAND ${program} letter.doc ${out} WORKING_DIRECTORY ${WORK}/in
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(NOT status EQUAL 2)
      message(FATAL_ERROR "${program} letter.doc ${out} ended with ${status}, not refused")
    endif()
    run("comparing the input" ${CMAKE_COMMAND} -E compare_files ${FIXTURE} ${WORK}/in/letter.doc)
  endforeach()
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
# Internal headers stay in the tree.
foreach(internal plat_path.h pt_PieceTable.h pf_Frag.h ie_imp_MsWord_97_streams.h ie_exp_RTF.h)
  if(EXISTS ${prefix}/include/lekvano/${internal})
    message(FATAL_ERROR "the install holds the internal header ${internal}")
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

# Each installed header compiles alone, with what the package's users are
# given: one unit a header, in three compiler runs at once.
run("pkg-config --cflags" ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig
    ${PKG_CONFIG} --cflags lekvano)
string(STRIP "${run_output}" pc_cflags)
separate_arguments(pc_cflags UNIX_COMMAND "${pc_cflags}")
file(GLOB headers RELATIVE ${prefix}/include/lekvano ${prefix}/include/lekvano/*.h)
set(units0 "")
set(units1 "")
set(units2 "")
set(n 0)
foreach(header ${headers})
  file(WRITE ${WORK}/headers/${header}.cpp "#include \"${header}\"\n")
  math(EXPR group "${n} % 3")
  list(APPEND units${group} ${WORK}/headers/${header}.cpp)
  math(EXPR n "${n} + 1")
endforeach()
set(compile ${CXX} -std=c++17 -fsyntax-only ${pc_cflags})
execute_process(COMMAND ${compile} ${units0} COMMAND ${compile} ${units1}
                COMMAND ${compile} ${units2}
                RESULTS_VARIABLE statuses ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT statuses STREQUAL "0;0;0")
  message(FATAL_ERROR "an installed header does not compile alone (${statuses}):\n${err}")
endif()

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
