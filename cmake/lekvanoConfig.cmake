# find_package(lekvano) gives lekvano::framework: the framework's static
# libraries, their headers, and the libraries they need (the Word library,
# expat, zlib, libpng), found through pkg-config as the build found them.
include(CMakeFindDependencyMacro)
find_dependency(PkgConfig)

foreach(_lekvano_dep EXPAT:expat ZLIB:zlib PNG:libpng WV:wv-1.0)
  string(REPLACE ":" ";" _lekvano_dep ${_lekvano_dep})
  list(GET _lekvano_dep 0 _lekvano_prefix)
  list(GET _lekvano_dep 1 _lekvano_module)
  if(NOT TARGET PkgConfig::${_lekvano_prefix})
    pkg_check_modules(${_lekvano_prefix} QUIET IMPORTED_TARGET ${_lekvano_module})
  endif()
  if(NOT TARGET PkgConfig::${_lekvano_prefix})
    set(lekvano_FOUND FALSE)
    set(lekvano_NOT_FOUND_MESSAGE "lekvano needs ${_lekvano_module} (pkg-config found none)")
    return()
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/lekvanoTargets.cmake)
