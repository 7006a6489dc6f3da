// Deleting a file by name.
#ifndef LEKVANO_PLAT_FILE_H
#define LEKVANO_PLAT_FILE_H

// Removes the named file; 0 on success, -1 when it could not be removed.
int plat_deleteFile(const char* path);

#endif
