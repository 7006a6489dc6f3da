// The standard streams the caller closed.  The program holds each of them
// open on /dev/null of its own from its start, so that no file of the run
// is opened as descriptor 0, 1 or 2 and then written by what prints on the
// standard streams; such a placeholder is no stream the caller gave, and
// nothing the caller asked for is ever written into it.
#ifndef LEKVANO_STDSTREAMS_H
#define LEKVANO_STDSTREAMS_H

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, and
// notes which; false, with errno set, when one cannot be opened.
bool openStandardStreams();

// Whether descriptor fd is a standard stream the caller closed, held by
// the program on its own /dev/null.
bool closedByCaller(int fd);

#endif
