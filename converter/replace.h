// Where the rewritten file goes, and the safe replacement of a file there.
// Over a regular file, or where nothing is, a new file is written under a
// hidden name in the same folder and renamed onto it once it is complete,
// so that a failure leaves an existing output as it was.  The program's own
// standard output or error is written as the caller opened it (appending, a
// pipe, a terminal), and another device, FIFO or socket in place: neither
// can be replaced.
#ifndef LEKVANO_REPLACE_H
#define LEKVANO_REPLACE_H

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

// The hidden name of turn (0, 1, ...) that an output of this name is
// first written under: ".lekvano-" and 16 hexadecimal digits of a digest
// of the name and the turn.
std::string hiddenNameOf(const std::string& name, unsigned turn);

struct CheckedOutput;

// Checks the output before anything is read: where its path leads (links
// followed as the kernel would), that this user may put a file there, and
// what is there now.  Its folder is opened, and the file there noted with
// what a new output in its place is to get (owner, group, mode, access ACL
// and user attributes); a file in a sticky folder that belongs neither to
// this user nor to the folder's owner is refused, root included.  The
// Output later opened for the same path takes all of it from this check,
// so that nothing changed in the path or put at the name meanwhile moves
// where the output goes or decides what it gets.  False, with errno set,
// when the output cannot be written as a file there, or an attribute of
// the file there cannot be read.
bool checkOutput(const std::string& out);

// What checkOutput() found, held against the files the argument check
// kept the output from: whether it is the file at path (links followed),
// and whether it takes name in folder (a descriptor).  False when no check
// succeeded.
bool checkedOutputIsFile(const std::string& path);
bool checkedOutputTakes(int folder, const std::string& name);

class Output
{
public:
    Output();
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // How commit() ended.
    enum Committed
    {
        COMMITTED,
        NOT_WRITTEN,  // not every byte reached the output
        NOT_PLACED    // the new file could not take the output's place
    };

    // False when the output cannot be created; error() then says why.
    bool open(const char* out);
    FILE* stream() const { return m_fp; }
    int error() const { return m_error; }

    // Closes the output and puts the new file in place, with the mode,
    // owner and attributes the check decided, whatever is at the output's
    // name by then; the new file is removed when not every byte reached it
    // or it cannot be put in place.  A new file that cannot be removed is
    // named on standard error.
    Committed commit(bool written, int writeError);

private:
    bool failed();
    int createFresh();
    int createFreshAs(const std::string& name);
    bool settle(int fd);

    std::unique_ptr<CheckedOutput> m_checked;  // the target, its folder and what it is to get
    std::string m_fresh;      // the new file until it is in place
    int m_held = -1;          // a descriptor of the new file, to settle it once the stream is closed
    FILE* m_fp = nullptr;
    int m_error = 0;
};

#endif
