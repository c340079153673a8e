// The registry keys an installation may change (ProductKey), saved before
// it changes any of them, and put back as they were.
#ifndef COMMON_KEYSAVE_H
#define COMMON_KEYSAVE_H

#include <windows.h>

// How deep a saved key's subkeys may nest: far beyond what the product
// writes, and little enough that a damaged journal costs no more than that.
#define SAVED_DEPTH_LIMIT 64

// Writes every such key to the file, by its number in the table: whether it
// exists, and for a key of the product's own its values (type and data) and
// subkeys. 0 when a key could not be read, nests deeper than
// SAVED_DEPTH_LIMIT, or the file could not be written.
int SaveProductKeys(HANDLE file, DWORD platformId, DWORD majorVersion);
// 1 when the bytes hold every key of the table, in its order, whole and
// within the depth limit, then at most three zeros of padding: nothing is
// put back from bytes that do not.
int SavedKeysWellFormed(const BYTE *saved, DWORD size);
// Puts the keys saved in well-formed bytes back as they were: a key of the
// product's own that did not exist goes, with what was written below it
// since; a shared parent that did not exist goes only when empty. The
// user's keys only when `sameUser` (the account that saved them runs).
void RestoreKeys(const BYTE *saved, DWORD size, DWORD platformId, DWORD majorVersion, int sameUser);

#endif
