// Files this run creates and removes again or hands over under another name.
// A termination signal must not leave them behind, and the run must never
// remove, rename or read back a file it did not create: another user or
// another run may have put something else under the same name meanwhile.
#ifndef LEKVANO_OWNFILES_H
#define LEKVANO_OWNFILES_H

#include <string>

// Creates path for writing; it must not exist (a symbolic link in its place
// counts as existing).  The file is readable and writable by its owner
// alone.  Returns the open descriptor, or -1 with errno set (EEXIST when
// something is there already).  The file stays this run's own until it is
// removed or handed over.  It carries the mark of a run's own file, and
// the descriptor (and any copy of it, in this process or a child) holds a
// lock on it: as long as one of them is open, the file counts as in use.
int createOwnFile(const std::string& path);

// Removes the regular file at path when it is a file a run created and no
// process holds its lock any more: a leftover of a run that was killed or
// lost its power.  Anything else there is left alone.  True when removed.
bool removeStaleFile(const std::string& path);

// Takes the mark off an own file that is handed over for good.
void dropMark(int fd);

// Removes an own file by name and forgets it, but only while the name still
// leads to the file the run created (device and inode checked right before
// the removal); 0 on success.
int removeOwnFile(const std::string& path);

// Renames an own file onto target, under the same check; it is then no
// longer this run's to remove.  False, with errno set, when it cannot be
// renamed (the file stays own).
bool handOverOwnFile(const std::string& path, const std::string& target);

// Opens path for reading.  An own file is opened only while the name still
// leads to the file the run created: a link in its place is not followed,
// and another file there fails with ESTALE.  Returns the descriptor or -1.
int openForReading(const std::string& path);

// From now on the termination signals (see supervise.h) end the supervised
// child, remove every own file and then end the program by the same signal,
// so that the calling shell sees it.  Signals the caller ignores stay
// ignored.
void cleanUpOnTerminationSignals();

#endif
