// The registry keys an installation may change (ProductKey), put back as
// the journal saved them.
#ifndef COMMON_KEYRESTORE_H
#define COMMON_KEYRESTORE_H

#include <windows.h>

// 1 when the bytes hold every key of the table, in its order, whole and
// within the depth limit, then at most three zeros of padding: nothing is
// put back from bytes that do not.
int SavedKeysWellFormed(const BYTE *saved, DWORD size);
// Puts the keys saved in well-formed bytes back as they were: a key of the
// product's own that did not exist goes, with what was written below it
// since; a shared parent that did not exist goes only when empty. The
// user's keys only when `sameUser` (the account that saved them runs).
// The keys are the scope's (InstallScope).
void RestoreKeys(const BYTE *saved, DWORD size, int scope, DWORD platformId, DWORD majorVersion, int sameUser);

#endif
