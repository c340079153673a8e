// Deletes a registry key with everything below it, or only when it holds nothing.
#include "keydelete.h"
#include "keys.h"

int DeleteKey(HKEY parent, const char *path, KeyDeletion how)
{
    char name[KEY_NAME_ROOM];
    DWORD size, subkeys, values;
    HKEY key;
    LONG result = RegOpenKeyExA(parent, path, 0, how == KEY_ONLY_WHEN_EMPTY ? KEY_QUERY_VALUE : KEY_ENUMERATE_SUB_KEYS,
                                &key);

    if (result == ERROR_FILE_NOT_FOUND)
        return 1;
    if (result != ERROR_SUCCESS)
        return 0;
    if (how == KEY_ONLY_WHEN_EMPTY) {
        // RegDeleteKeyA on the Windows 95 family deletes a key whole.
        result = RegQueryInfoKeyA(key, NULL, NULL, NULL, &subkeys, NULL, NULL, &values, NULL, NULL, NULL, NULL);
        RegCloseKey(key);
        if (result != ERROR_SUCCESS || subkeys != 0 || values != 0)
            return 0;
    } else {
        // Windows NT deletes only keys without subkeys, so those go first.
        for (;;) {
            size = sizeof name;
            if (RegEnumKeyExA(key, 0, name, &size, NULL, NULL, NULL, NULL) != ERROR_SUCCESS
                || !DeleteKey(key, name, KEY_WITH_SUBKEYS))
                break;
        }
        RegCloseKey(key);
    }
    result = RegDeleteKeyA(parent, path);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}
