# Installation: the program in bin/, the framework's static libraries in
# lib/, its headers in one folder include/lekvano/, a CMake package
# (find_package(lekvano) gives lekvano::framework) and a pkg-config file
# lekvano.pc.  Each part of the package names the Word library, expat, zlib
# and libpng, which the archives need and do not hold.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Every archive of the framework, from the bottom layer up.  Installed as
# liblekvano_<name>.a, clear of the system's own libraries (libutil.a).
set(_lekvano_archives converter_add build_info platform util document graphics impexp shell)
foreach(_lib ${_lekvano_archives})
  set_target_properties(${_lib} PROPERTIES OUTPUT_NAME lekvano_${_lib})
endforeach()
set_target_properties(lekvano_framework PROPERTIES EXPORT_NAME framework)
target_compile_features(lekvano_framework INTERFACE cxx_std_17)

install(TARGETS lekvano RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${_lekvano_archives} lekvano_framework EXPORT lekvanoTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lekvano)
# Only the headers of what programs call are installed: not the platform
# layer, not the piece table's inner parts (a document is changed through
# PD_Document), not the filters' own classes and helpers (a program gets a
# filter from the registries of ie_imp.h, ie_exp.h and ie_impGraphic.h).
foreach(_dir util document graphics impexp shell)
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lekvano FILES_MATCHING PATTERN "*.h"
          PATTERN "pf_*.h" EXCLUDE PATTERN "pt_PieceTable.h" EXCLUDE
          PATTERN "pt_VarSet.h" EXCLUDE PATTERN "px_ChangeHistory.h" EXCLUDE
          PATTERN "ie_exp_*.h" EXCLUDE PATTERN "ie_imp_*.h" EXCLUDE
          PATTERN "ie_impGraphic_*.h" EXCLUDE)
endforeach()

set(_lekvano_cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/lekvano)
install(EXPORT lekvanoTargets NAMESPACE lekvano:: DESTINATION ${_lekvano_cmakedir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/lekvanoConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/cmake/lekvanoConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/lekvanoConfigVersion.cmake
        DESTINATION ${_lekvano_cmakedir})

# The pkg-config file finds the prefix from its own place, so that the
# installed tree can be moved (or installed with --prefix) as a whole.
file(RELATIVE_PATH _lekvano_pc_up /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" _lekvano_pc_up "${_lekvano_pc_up}")
set(_lekvano_pc_libs "")
foreach(_lib ${_lekvano_archives})
  string(PREPEND _lekvano_pc_libs "-llekvano_${_lib} ")
endforeach()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/lekvano.pc.in
               ${CMAKE_CURRENT_BINARY_DIR}/lekvano.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lekvano.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
