// Files opened in text mode store each line feed as carriage return and line
// feed, and give a carriage return followed by a line feed back as a single
// line feed when read, whatever the host's own convention is.
#ifndef LEKVANO_PLAT_TEXTMODE_H
#define LEKVANO_PLAT_TEXTMODE_H

#include <cstdint>
#include <cstdio>

// Opens like fopen.  A mode holding 'b' is a plain binary fopen; any other
// mode ("r", "w", "a", with or without "+") gives a text-mode stream.  Text-mode
// streams are sequential: they cannot be repositioned.  Failures of writing,
// flushing or closing are reported by fwrite/fflush/fclose as usual.
FILE* plat_fopen(const char* path, const char* mode);

// The same stream over a descriptor that is already open (the mode must fit
// how it was opened).  The stream owns fd once it is returned; on failure
// fd stays the caller's.
FILE* plat_fdopen(int fd, const char* mode);

// The bytes text-mode writes have looked through for line ends, over the
// process's life: the work a write did, which the caller can compare with
// what it wrote.
uint64_t plat_textBytesScanned();

#endif
