// Rewrites the RTF file that the exporter wrote into the final output in
// Windows-1251: every Unicode or hexadecimal escape of a character the code
// page holds becomes its single-byte hexadecimal escape (dashes fold to the
// hyphen-minus, quotation marks and guillemets to the double quotation
// mark), every other character is left as or becomes a Unicode escape, and
// the header's code page and font character sets are declared as
// Windows-1251.  The font table's names are in Windows-1251 already and keep
// their escapes.
#ifndef LEKVANO_CONVERT_H
#define LEKVANO_CONVERT_H

#include <memory>

// A ConvertResult (exit_status.h): done, the input cannot be opened or read
// to its end, the output cannot be created, or the output could not be
// written completely.  Each
// failure prints its message on standard output.  The output is written
// into a new file in its folder and takes the output's place only when
// complete, so a failure leaves an existing output as it was; the
// program's own standard output or error, a device or a FIFO is written
// in place.  A temporary file of this run's own is read only while it is
// still the file the run created.
int convert(char* in, char* out);

// The same rewrite begun while the temporary file is still being written,
// so that writing and rewriting overlap.  Nothing is printed before
// finish(), and the output takes its place only then.
class FollowedConvert
{
public:
    FollowedConvert();
    ~FollowedConvert();
    FollowedConvert(const FollowedConvert&) = delete;
    FollowedConvert& operator=(const FollowedConvert&) = delete;

    // Opens the temporary file, which must be there already, and a new file
    // for the output.  False, with nothing printed or left behind, when
    // either cannot be opened, or when the output is not written as a new
    // file (a stream, a device or a FIFO gets nothing until the input is
    // complete); finish() is then convert() itself.
    bool follow(const char* in, const char* out);
    // Rewrites as much as can be decided on with what is written so far.
    void advance();
    // Once the temporary file is complete: the rest of the rewrite, with
    // convert()'s result and messages.
    int finish(char* in, char* out);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

#endif
