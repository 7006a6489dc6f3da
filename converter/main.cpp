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
// The temporary file is created only when nothing is in its place, or a
// leftover of a run that has ended: a file of the user's or of another run
// converting the same input at the same time is never overwritten or
// deleted.  It is written through the descriptor of that creation, never
// opened by name again for writing, and gets its name and lock only once
// the child is made, so that a child left behind holds no lock of the run;
// a lock that cannot be taken ends the run before it converts.  Every step
// on the temporary file goes through one descriptor of its folder.
// A termination signal removes the files the run has made and ends the
// program by that signal.
//
// Every failure names its file and its cause in one line on standard
// error; one that is not the document's fault (no process could be made,
// a limit or a signal from outside) is not reported as a damaged document.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "add.h"
#include "args.h"
#include "cause.h"
#include "convert.h"
#include "descriptor.h"
#include "exit_status.h"
#include "ie_exp.h"
#include "ie_types.h"
#include "outpath.h"
#include "ownfiles.h"
#include "pd_Document.h"
#include "replace.h"
#include "stdstreams.h"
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
    CHILD_SAVE_FAILED = 2,
    CHILD_NOT_OPENED = 3  // the child could not open the input the parent could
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
    {
        // A file the parent could open but the child cannot (a descriptor
        // limit the caller set) is no fault of the document's.
        const int probe = open(paths.input.c_str(), O_RDONLY | O_CLOEXEC);
        if (probe < 0)
        {
            progress.fail(errno);
            return CHILD_NOT_OPENED;
        }
        close(probe);
        return CHILD_READ_FAILED;
    }
    progress.reach(STAGE_SAVING);
    // Whatever was put in the temporary file's place since it was made is
    // not followed: the export goes into the file this run created.
    IE_Exp* pExporter = nullptr;
    if (IE_Exp::constructExporter(&doc, paths.temporary.c_str(), FILETYPE_RTF, &pExporter) !=
            STATUS_OK ||
        !pExporter)
        return CHILD_SAVE_FAILED;
    const std::unique_ptr<IE_Exp> exporter(pExporter);
    errno = 0;
    if (exporter->writeToDescriptor(temporaryFd) != STATUS_OK)
    {
        progress.fail(errno);
        return CHILD_SAVE_FAILED;
    }
    return CHILD_SAVED;
}

int readError(const std::string& file, const std::string& cause)
{
    printf("read *.DOC file error\n");
    tellCause(file, cause);
    return EXIT_STATUS_NOT_READ;
}

int saveError(const std::string& file, const std::string& cause)
{
    printf("save RTF-tmp file error\n");
    tellCause(file, cause);
    return EXIT_STATUS_NOT_SAVED;
}

// Only a regular file (links followed) the user may read can be a Word
// document; a folder, a FIFO or a device would block or never end.  Empty
// when it is one, else why not.
std::string notReadable(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return systemError(errno);
    struct stat st{};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return regular ? std::string() : "not a regular file";
}

// Signals that a fault in the child's own code raises; any other comes
// from outside (a kill, the out-of-memory killer, a CPU limit).
bool crashSignal(int sig)
{
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGABRT ||
           sig == SIGSYS || sig == SIGTRAP;
}

// The message, cause and status of a child that did not save the document.
// A crash while saving (a full disk, a file-size limit) is a save error.
int childFailed(const SupervisedResult& child, const ConvertPaths& paths)
{
    const std::string ended = child.signal ? "the reading process ended by signal " + std::to_string(child.signal)
                                           : "the reading process ended with status " + std::to_string(child.code);
    switch (child.end)
    {
    case SUPERVISED_NOT_STARTED:
        return saveError(paths.input, "could not start the reading process: " + systemError(child.error));
    case SUPERVISED_TIMED_OUT:
        return readError(paths.input, "time bound passed");
    case SUPERVISED_TOO_BIG:
        return readError(paths.input, "memory bound passed");
    case SUPERVISED_OUT_OF_MEMORY:
        return saveError(paths.input, "out of memory under a limit the caller set");
    case SUPERVISED_CRASHED:
        if (child.stage == STAGE_SAVING)
            return saveError(paths.temporary, ended);
        if (child.signal && !crashSignal(child.signal))
            return saveError(paths.input, ended);
        return readError(paths.input, ended);
    case SUPERVISED_RETURNED:
        break;
    }
    if (child.code == CHILD_SAVE_FAILED)
        return saveError(paths.temporary, child.error ? systemError(child.error) : "could not be written");
    if (child.code == CHILD_NOT_OPENED)
        return saveError(paths.input, systemError(child.error));
    return readError(paths.input, "not a Word file");
}

// The message and status of a temporary file that cannot be made or named
// because of error.
int temporaryRefused(const std::string& path, int error)
{
    if (error == EEXIST)
    {
        printf("\n006: Temporary file %s exists ", path.c_str());
        tellCause(path, "in the way of the temporary file, and no leftover of an ended run");
        return EXIT_STATUS_NOT_READ;
    }
    return saveError(path, systemError(error));
}

// Starts the temporary file in its folder, which must not exist (a
// leftover of an ended run is removed), and gives its descriptor in fd;
// EXIT_STATUS_OK, or the status the run ends with after the message has
// been printed.
int claimTemporary(int folder, const std::string& path, int& fd)
{
    fd = startOwnFile(folder, path);
    if (fd < 0 && errno == EEXIST)
    {
        if (removeStaleFile(folder, lastNameOf(path)))
            fd = startOwnFile(folder, path);
        else
            errno = EEXIST;
    }
    return fd >= 0 ? EXIT_STATUS_OK : temporaryRefused(path, errno);
}

// Gives the started temporary file its name, once the child that writes it
// is made, so that the child holds none of its lock.  A lock that cannot
// be taken ends the run: without it, another run would take the file for a
// leftover.
int nameTemporary(int folder, const std::string& path)
{
    if (nameOwnFile(path) == 0)
        return EXIT_STATUS_OK;
    int error = errno;
    if (error == EEXIST)
    {
        if (removeStaleFile(folder, lastNameOf(path)) && nameOwnFile(path) == 0)
            return EXIT_STATUS_OK;
        error = EEXIST;
    }
    return temporaryRefused(path, error);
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
    if (!openStandardStreams())
        _exit(EXIT_STATUS_NOT_SAVED & 0xff);
    UT_setAssertReport(UT_UnixAssertMsg);
    takeSignals();
    ConvertPaths paths;
    int status = parseArguments(argc, argv, paths);
    if (status != EXIT_STATUS_OK)
        return status;

    const std::string unreadable = notReadable(paths.input);
    if (!unreadable.empty())
        return readError(paths.input, unreadable);
    // Success is never reported without an output: a path that cannot be
    // made is refused before anything is written.  The output's folder is
    // opened, and what a new output there gets decided, before the document
    // is read: nothing swapped in the path or put at the name during the
    // read moves the output or decides what it gets.
    if (!checkOutput(paths.output))
    {
        const int error = errno;
        printf("\n002: Can not create %s ", paths.output.c_str());
        tellCause(paths.output, systemError(error));
        return EXIT_STATUS_NO_OUTPUT;
    }
    cleanUpOnTerminationSignals();
    const Descriptor temporaryFolder(openFolderOf(paths.temporary));
    if (temporaryFolder.get() < 0)
        return temporaryRefused(paths.temporary, errno);
    // The argument check resolved the output path on its own; a link
    // changed since must not lead the output onto the input or the
    // temporary file, so what the output check found is held against both.
    if (checkedOutputIsFile(paths.input))
        return refuseOutput(paths.output, paths.input);
    if (checkedOutputIsFile(paths.temporary) ||
        checkedOutputTakes(temporaryFolder.get(), lastNameOf(paths.temporary)))
        return refuseOutput(paths.output, paths.temporary);
    int temporaryFd = -1;
    status = claimTemporary(temporaryFolder.get(), paths.temporary, temporaryFd);
    if (status != EXIT_STATUS_OK)
        return status;

    int named = EXIT_STATUS_OK;
    SupervisedResult child = runSupervised(
        [&paths, temporaryFd](SupervisedProgress& progress) {
            return readAndSave(paths, temporaryFd, progress);
        },
        importLimits(paths.input),
        [&paths, &named, &temporaryFolder] {
            named = nameTemporary(temporaryFolder.get(), paths.temporary);
            return named == EXIT_STATUS_OK;
        });

    // Nothing the child began may stay behind, and a temporary file left
    // there would refuse the next run.
    if (named != EXIT_STATUS_OK || child.end != SUPERVISED_RETURNED || child.code != CHILD_SAVED)
    {
        removeOwnFile(paths.temporary);
        close(temporaryFd);
        return named != EXIT_STATUS_OK ? named : childFailed(child, paths);
    }

    int converted = convert(paths.temporary.data(), paths.output.data());
    // The temporary file goes at the end; one that cannot be removed does
    // not undo a complete output.
    removeOwnFileOrTell(paths.temporary);
    close(temporaryFd);

    // A failed rewrite has printed its own message; it must not be reported
    // as success, so scripts can tell from the status.
    if (converted != CONVERT_DONE)
        return EXIT_STATUS_NO_OUTPUT;

    printf("\nProbably everything is All Right!\n");
    return EXIT_STATUS_OK;
}
