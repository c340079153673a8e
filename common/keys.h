// Opening and closing chains of registry keys, the way every step walks the
// registry, and where the machine's file associations live.
#ifndef COMMON_KEYS_H
#define COMMON_KEYS_H

#include <windows.h>
#include "product.h"

// Opens each name in turn below a root, every key with the same access;
// returns how many opened (all of them when it returns count).
int OpenKeyChain(HKEY root, const char *const *names, int count, REGSAM access, HKEY *keys);
void CloseKeys(HKEY *keys, int count);
// The longest name of a registry key, with its terminator.
#define KEY_NAME_ROOM 256
// Opens one key into keys[*opened] and counts it: a step that opens its keys
// this way closes all it opened, on every path, with one CloseKeys(keys, *opened).
int OpenKey(HKEY parent, const char *name, REGSAM access, HKEY *keys, int *opened);

// Reads a value of a key, of whatever type it was stored as, into `to` and
// ends it with a terminator of its own after its last byte: a value stored
// without one does not run on, and one stored with it ends there. Returns 1
// when the value had at most room - 1 bytes; 0 when it is missing or longer,
// and `to` then holds no text to read.
int ReadKeyText(HKEY key, const char *value, char *to, DWORD room);

// For whom an installation is: every user of the machine, its keys below
// HKEY_LOCAL_MACHINE; or the account that runs the setup alone, its keys
// below that user's HKEY_CURRENT_USER (Windows 2000 and later).
enum InstallScope { FOR_ALL_USERS, FOR_CURRENT_USER };
HKEY ScopeRoot(int scope);
// For whom, as the setup's log says it.
inline constexpr const char *ScopeNames[] = { "all users", "the current user alone" };

// SOFTWARE\Microsoft\Windows\CurrentVersion, below the scope's root,
// and below it a key and an entry of that key when given (either may be
// 0); returns to. The key alone takes CURRENT_VERSION_ROOM bytes.
#define CURRENT_VERSION_ROOM 48
char *CurrentVersionPath(char *to, const char *key, const char *entry);

// The root and the path below it of a key of the scope's file associations
// (the extension or the file type) on that platform and major version.
// Windows 2000 and later write through HKEY_CLASSES_ROOT into the current
// user's classes when the user has a key of that name, so there it is the
// scope's root and "Software\Classes\<name>"; before, the classes root is
// the machine's own key, and the path is the name alone. `to` holds
// ASSOCIATION_KEY_ROOM bytes.
#define ASSOCIATION_KEY_ROOM (sizeof ClassesKey + sizeof ProductName)
HKEY AssociationKey(int scope, DWORD platformId, DWORD majorVersion, const char *name, char *to);

// The registry keys an installation writes, each by its fixed root and
// path, parents before their subkeys: saved before a run changes any of
// them and put back by its undo. A shared parent is someone else's too (the
// maker's other products, every program's uninstall entries): only whether
// it existed counts. The user's keys are those of the account that runs;
// for the current user alone, the product's keys are among them.
enum ProductKey {
    KEY_MAKER, KEY_PRODUCT, KEY_APP_PATH, KEY_UNINSTALL_LIST, KEY_UNINSTALL_ENTRY, KEY_USER_MAKER,
    KEY_USER_PRODUCT, KEY_EXTENSION, KEY_FILE_TYPE, PRODUCT_KEYS
};
#define PRODUCT_KEY_ROOM 160
// The key's root, and its path in `to` (PRODUCT_KEY_ROOM bytes) for that
// scope on that platform and major version.
HKEY ProductKeyPath(int key, int scope, DWORD platformId, DWORD majorVersion, char *to);
int IsSharedParent(int key);

#endif
