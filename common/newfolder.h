// A new folder under a name that no other program can foresee, made only
// where that name is free, with an access list of its maker's choosing.
#ifndef COMMON_NEWFOLDER_H
#define COMMON_NEWFOLDER_H

#include <windows.h>

// Random bytes in the name, and how many names are tried before giving up.
#define NEW_FOLDER_NAME_BYTES 8
#define NEW_FOLDER_TRIES 8
// What the name adds to its parent: a backslash, the prefix and the digits.
#define NEW_FOLDER_NAME_CHARS(prefix) (1 + sizeof prefix - 1 + 2 * NEW_FOLDER_NAME_BYTES)

// Makes `parent\<prefix><16 hexadecimal digits>` in `path`, which holds
// the parent (without a trailing backslash) and has room for the name;
// `security` may be NULL. Whatever holds a name already, a folder or a
// file, is someone else's and is left as it is. 1 when made.
int MakeNewFolder(char *path, const char *prefix, SECURITY_ATTRIBUTES *security);

#endif
