// Deletes a registry key with everything below it, or only when it holds nothing.
#ifndef COMMON_KEYDELETE_H
#define COMMON_KEYDELETE_H

#include <windows.h>

enum KeyDeletion { KEY_WITH_SUBKEYS, KEY_ONLY_WHEN_EMPTY };

// Deletes the key `path` below `parent`: with its subkeys, or only when it
// has no value and no subkey. A key that cannot be opened is left alone.
// Returns 1 when the key is gone or never was.
int DeleteKey(HKEY parent, const char *path, KeyDeletion how);

#endif
