// lekvano infile.doc [outfile.rtf]
//
// Reads the Word document, writes it as RTF into a temporary file next to the
// input, rewrites that file into the output with Windows-1251 escapes, and
// deletes the temporary file.
//
// The Word library can crash, loop or eat all memory on a damaged file, so
// reading the document and writing the temporary file run in a child process
// with a time and a memory limit; whatever happens there, the program ends
// with a message and a status of its own.
#include <cstdio>
#include <string>

#include "args.h"
#include "convert.h"
#include "ie_types.h"
#include "pd_Document.h"
#include "plat_file.h"
#include "supervise.h"

// The converter's document: held on the stack for the whole read and save.
class My_Doc : public PD_Document
{
public:
    My_Doc() {}
    ~My_Doc() override {}
};

namespace
{

// Results of the read-and-save child.
enum
{
    CHILD_SAVED = 0,
    CHILD_READ_FAILED = 1,
    CHILD_SAVE_FAILED = 2
};

// Stages the child reports, so that a temporary file it may have begun is
// removed after a crash.
enum
{
    STAGE_READING = 0,
    STAGE_SAVING = 1
};

int readAndSave(const ConvertPaths& paths, SupervisedProgress& progress)
{
    My_Doc doc;
    if (doc.readFromFile(paths.input.c_str(), FILETYPE_MSWORD_97) != STATUS_OK)
        return CHILD_READ_FAILED;
    progress.reach(STAGE_SAVING);
    if (doc.saveAs(paths.temporary.c_str(), FILETYPE_RTF) != STATUS_OK)
        return CHILD_SAVE_FAILED;
    return CHILD_SAVED;
}

} // namespace

int main(int argc, char** argv)
{
    ConvertPaths paths;
    int status = parseArguments(argc, argv, paths);
    if (status != 0)
        return status;

    SupervisedResult child = runSupervised(
        [&paths](SupervisedProgress& progress) { return readAndSave(paths, progress); },
        importLimits(paths.input));

    // A refused file, a crash or a run past a limit are all read errors;
    // nothing the child began may stay behind.
    if (child.end != SUPERVISED_RETURNED || child.code == CHILD_READ_FAILED)
    {
        if (child.stage == STAGE_SAVING)
            plat_deleteFile(paths.temporary.c_str());
        printf("read *.DOC file error\n");
        return -1;
    }
    if (child.code == CHILD_SAVE_FAILED)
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
