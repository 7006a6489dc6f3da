// Files this run creates and removes again or hands over under another name.
// A termination signal must not leave them behind, and the run must never
// remove, rename or read back a file it did not create: another user or
// another run may have put something else under the same name meanwhile.
#ifndef LEKVANO_OWNFILES_H
#define LEKVANO_OWNFILES_H

#include <string>

// Every own file lies in a folder given by a descriptor and is known by
// its path (the key the other calls take, and the name in messages); the
// run keeps a descriptor of that folder of its own, so that a folder
// renamed, or swapped for a link, meanwhile cannot send any step on the
// file elsewhere.

// Creates the file named by path's last name in folder for writing; it
// must not exist (a symbolic link in its place counts as existing).  The
// file is readable and writable by its owner alone, whatever the umask.
// Returns the open descriptor, or -1 with errno set (EEXIST when something
// is there already, ENOLCK and others when it cannot be locked).  The file
// stays this run's own until it is removed or handed over.  Whenever it can
// be seen under its name it carries the mark of a run's own file, which
// names that name, and this process holds a lock on it through a
// descriptor of its own: as long as this process lives, the file counts as
// in use.
int createOwnFile(int folder, const std::string& path);

// createOwnFile() in two steps, for a file that a child process writes:
// the child, made between them, shares no lock with this process, so that
// a child left behind (stopped before it could ask to die with its parent)
// keeps no later run from taking the file for a leftover.
//
// startOwnFile() makes the file without a name where the file system allows
// it; where not, under its name at once, without its mark until
// nameOwnFile().  Returns the descriptor, which must stay open until the
// file is named, or -1 with errno set (EEXIST when something is at path
// now).
int startOwnFile(int folder, const std::string& path);
// Locks the file started for path, marks it and links it in under its
// name; 0, or -1 with errno set (EEXIST when the name was taken meanwhile:
// the file stays unnamed and own, and naming may be tried again; ENOLCK
// and others when the lock cannot be taken: the file stays unnamed where
// it can, unmarked and own).
int nameOwnFile(const std::string& path);

// Removes the regular file of this name in folder when a run created it
// under this name and no process holds its lock any more: a leftover of a
// run that was killed or lost its power.  Anything else there is left
// alone.  True when removed.
bool removeStaleFile(int folder, const std::string& name);

// Removes an own file by name and forgets it, but only while the name still
// leads to the file the run created (device and inode checked right before
// the removal); 0 on success, and for a file that never got its name.  One
// that cannot be removed is made private and marked again and loses its
// lock: a later run that looks under its name removes it as a leftover.
int removeOwnFile(const std::string& path);

// removeOwnFile(), and a line on standard error when the file stays behind,
// since it is in the way until its folder can be written again.
void removeOwnFileOrTell(const std::string& path);

// Takes the mark off an own file, which stays own (locked, and removed by
// a termination signal) until it is handed over: the mark goes before the
// file gets a mode or owner that may keep this user from changing its
// attributes.  False, with errno set, when the mark stays.
bool unmarkOwnFile(const std::string& path);

// Renames an own file onto name in its folder, under the same check: it
// is then no longer this run's to remove.  Its mark must have been taken
// off first.  False, with errno set, when it cannot be renamed (the file
// stays own).
bool handOverOwnFile(const std::string& path, const std::string& name);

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
