// The application object of a front end.  The build-information strings are
// class-static: they exist, and the exporters read them, whether or not an
// application object is ever made.
#ifndef LEKVANO_XAP_APP_H
#define LEKVANO_XAP_APP_H

class XAP_App
{
public:
    // Fixed when the program is built (qel_ver.cpp); never changed or freed
    // by their readers.  A reader takes a null pointer as an empty string.
    static const char* s_szBuild_ID;
    static const char* s_szBuild_Version;
    static const char* s_szBuild_Options;
    static const char* s_szBuild_Target;
    static const char* s_szBuild_CompileTime;
    static const char* s_szBuild_CompileDate;
};

// The product's web site, named in the banners of the native, HTML and LaTeX
// files.  Kept short (at most 21 characters) so that every banner line keeps
// its fixed width.
extern const char* const XAP_BUILD_WEBSITE;

#endif
