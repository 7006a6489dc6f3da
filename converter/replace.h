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
#include <string>

#include "descriptor.h"

// The hidden name of turn (0, 1, ...) that an output of this name is
// first written under: ".lekvano-" and 16 hexadecimal digits of a digest
// of the name and the turn.
std::string hiddenNameOf(const std::string& name, unsigned turn);

class Output
{
public:
    Output() = default;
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
    // owner and attributes it is to keep; the new file is removed when not
    // every byte reached it or it cannot be put in place.  A new file that
    // cannot be removed is named on standard error.
    Committed commit(bool written, int writeError);

private:
    bool failed();
    int createFresh();
    int createFreshAs(const std::string& name);
    bool settle(int fd);
    std::string replacedPath() const;

    std::string m_target;
    Descriptor m_folder;      // the target's folder, where every step on it goes
    std::string m_targetName; // the target's name in m_folder
    std::string m_fresh;      // the new file until it is in place
    int m_held = -1;          // a descriptor of the new file, to settle it once the stream is closed
    FILE* m_fp = nullptr;
    int m_error = 0;
};

#endif
