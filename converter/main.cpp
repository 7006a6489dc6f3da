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
//
// The temporary file is created only when nothing is in its place: a file of
// the user's or of another run converting the same input at the same time
// is never overwritten or deleted.  It is written through the descriptor of
// that creation, never opened by name again for writing.  A termination
// signal removes the files the run has made and ends the program by that
// signal.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "add.h"
#include "args.h"
#include "convert.h"
#include "exit_status.h"
#include "ie_exp.h"
#include "ie_types.h"
#include "outpath.h"
#include "ownfiles.h"
#include "pd_Document.h"
#include "supervise.h"
#include "ut_assert.h"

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

// Stages the child reports, so that a crash while saving is told from one
// while reading.
enum
{
    STAGE_READING = 0,
    STAGE_SAVING = 1
};

int readAndSave(const ConvertPaths& paths, int temporaryFd, SupervisedProgress& progress)
{
    My_Doc doc;
    if (doc.readFromFile(paths.input.c_str(), FILETYPE_MSWORD_97) != STATUS_OK)
        return CHILD_READ_FAILED;
    progress.reach(STAGE_SAVING);
    // Whatever was put in the temporary file's place since it was made is
    // not followed: the export goes into the file this run created.
    IE_Exp* pExporter = nullptr;
    if (IE_Exp::constructExporter(&doc, paths.temporary.c_str(), FILETYPE_RTF, &pExporter) !=
            STATUS_OK ||
        !pExporter)
        return CHILD_SAVE_FAILED;
    const std::unique_ptr<IE_Exp> exporter(pExporter);
    if (exporter->writeToDescriptor(temporaryFd) != STATUS_OK)
        return CHILD_SAVE_FAILED;
    return CHILD_SAVED;
}

// Only a regular file (links followed) can be a Word document; a folder, a
// FIFO or a device would block or never end.
bool isRegularFile(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int readError()
{
    printf("read *.DOC file error\n");
    return EXIT_STATUS_NOT_READ;
}

int saveError()
{
    printf("save RTF-tmp file error\n");
    return EXIT_STATUS_NOT_SAVED;
}

// Makes the temporary file, which must not exist, and gives its descriptor
// in fd; EXIT_STATUS_OK, or the status the run ends with after the message
// has been printed.
int claimTemporary(const std::string& path, int& fd)
{
    fd = createOwnFile(path);
    if (fd >= 0)
        return EXIT_STATUS_OK;
    if (errno == EEXIST)
    {
        printf("\n006: Temporary file %s exists ", path.c_str());
        return EXIT_STATUS_NOT_READ;
    }
    return saveError();
}

// The dispositions the run needs whatever the caller left it.  A caller that
// ignores SIGCHLD (scripts often do) would make the child's end unseen.  A
// write into a closed pipe or past a file-size limit must fail as a write,
// so that the run can clean up and say so, instead of ending the program.
void takeSignals()
{
    struct sigaction sa{};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &sa, nullptr);
    sa.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &sa, nullptr);
    sigaction(SIGXFSZ, &sa, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    UT_setAssertReport(UT_UnixAssertMsg);
    takeSignals();
    ConvertPaths paths;
    int status = parseArguments(argc, argv, paths);
    if (status != EXIT_STATUS_OK)
        return status;

    if (!isRegularFile(paths.input))
        return readError();
    // Success is never reported without an output: a path that cannot be
    // made is refused before anything is written.
    if (!paths.outputResolved)
    {
        printf("\n002: Can not create %s ", paths.output.c_str());
        return EXIT_STATUS_NO_OUTPUT;
    }
    cleanUpOnTerminationSignals();
    int temporaryFd = -1;
    status = claimTemporary(paths.temporary, temporaryFd);
    if (status != EXIT_STATUS_OK)
        return status;

    SupervisedResult child = runSupervised(
        [&paths, temporaryFd](SupervisedProgress& progress) {
            return readAndSave(paths, temporaryFd, progress);
        },
        importLimits(paths.input));
    close(temporaryFd);

    // A refused file, a crash while reading or a run past a limit are read
    // errors, a crash while saving (a full disk, a file-size limit) a save
    // error; nothing the child began may stay behind, and a temporary file
    // left there would refuse the next run.
    const bool crashedSaving = child.end == SUPERVISED_CRASHED && child.stage == STAGE_SAVING;
    if (child.end != SUPERVISED_RETURNED || child.code != CHILD_SAVED)
    {
        removeOwnFile(paths.temporary);
        if (crashedSaving || (child.end == SUPERVISED_RETURNED && child.code == CHILD_SAVE_FAILED))
            return saveError();
        return readError();
    }

    int converted = convert(paths.temporary.data(), paths.output.data());
    removeOwnFile(paths.temporary);

    // A failed rewrite has printed its own message; it must not be reported
    // as success, so scripts can tell from the status.
    if (converted != CONVERT_DONE)
        return EXIT_STATUS_NO_OUTPUT;

    printf("\nProbably everything is All Right!\n");
    return EXIT_STATUS_OK;
}
