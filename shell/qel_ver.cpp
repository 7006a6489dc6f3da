// The build-information strings.
//
// The compile time and date are fixed rather than taken from the compiler,
// so that the files the exporters write do not change from build to build.
// The target is the build folder relative to the source tree (the build
// passes it in), so no file carries a path of the machine that built it.

#include "xap_App.h"

#ifndef LEKVANO_BUILD_TARGET
#define LEKVANO_BUILD_TARGET ""
#endif

const char* XAP_App::s_szBuild_ID = "";
const char* XAP_App::s_szBuild_Version = "unnumbered";
const char* XAP_App::s_szBuild_Options = "LicensedTrademarks:Off Debug:Off Gnome:Off";
const char* XAP_App::s_szBuild_Target = LEKVANO_BUILD_TARGET;
const char* XAP_App::s_szBuild_CompileTime = "18:14:42";
const char* XAP_App::s_szBuild_CompileDate = "Feb  2 2001";

const char* const XAP_BUILD_WEBSITE = "www.scrivox.org";
