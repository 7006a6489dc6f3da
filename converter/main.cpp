// lekvano infile.doc [outfile.rtf]
//
// Reads the Word document, writes it as RTF into a temporary file next to the
// input, rewrites that file into the output with Windows-1251 escapes, and
// deletes the temporary file.
#include <cstdio>
#include <string>

#include "args.h"
#include "convert.h"
#include "ie_types.h"
#include "pd_Document.h"
#include "plat_file.h"

// The converter's document: held on main's stack for the whole run.
class My_Doc : public PD_Document
{
public:
    My_Doc() {}
    ~My_Doc() override {}
};

int main(int argc, char** argv)
{
    ConvertPaths paths;
    int status = parseArguments(argc, argv, paths);
    if (status != 0)
        return status;

    My_Doc doc;
    if (doc.readFromFile(paths.input.c_str(), FILETYPE_MSWORD_97) != STATUS_OK)
    {
        printf("read *.DOC file error\n");
        return -1;
    }
    if (doc.saveAs(paths.temporary.c_str(), FILETYPE_RTF) != STATUS_OK)
    {
        printf("save RTF-tmp file error\n");
        return -2;
    }

    int converted = convert(paths.temporary.data(), paths.output.data());
    plat_deleteFile(paths.temporary.c_str());

    // A failed rewrite has printed its own message; it must not be reported
    // as success, so scripts can tell from the status.
    if (converted != 0)
        return -3;

    printf("\nProbably everything is All Right!\n");
    return 0;
}
