// Deletes a registry key with everything below it, or only when it holds nothing.
#include "keydelete.h"
#include "keys.h"

int DeleteKey(HKEY parent, const char *path, KeyDeletion how)
{
    char name[KEY_NAME_ROOM];
    DWORD size, subkeys, values;
    HKEY key;
    LONG result = RegOpenKeyExA(parent, path, 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &key);

    if (result == ERROR_FILE_NOT_FOUND)
        return 1;
    if (result != ERROR_SUCCESS)
        return 0;
    result = RegQueryInfoKeyA(key, NULL, NULL, NULL, &subkeys, NULL, NULL, &values, NULL, NULL, NULL, NULL);
    if (result != ERROR_SUCCESS || (how == KEY_ONLY_WHEN_EMPTY && (subkeys != 0 || values != 0))) {
        // RegDeleteKeyA on the Windows 95 family deletes a key whole.
        RegCloseKey(key);
        return 0;
    }
    // Windows NT deletes only keys without subkeys, so those go first: each
    // once at the most. A subkey the code page cannot name reads back with
    // '?', is not found by that name and stays first; asked again, it
    // would be asked forever.
    for (; subkeys > 0; subkeys--) {
        size = sizeof name;
        if (RegEnumKeyExA(key, 0, name, &size, NULL, NULL, NULL, NULL) != ERROR_SUCCESS
            || !DeleteKey(key, name, KEY_WITH_SUBKEYS))
            break;
    }
    RegCloseKey(key);
    result = RegDeleteKeyA(parent, path);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}
