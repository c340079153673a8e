// Deletes a registry key with everything below it, or only when it holds nothing.
#include "keydelete.h"
#include "keys.h"

// On Windows NT a key may be a link to another key, and a program without
// administrator rights may make one below a key it can write, leading to a
// key only administrators may change. Such a key is opened as itself, never
// through; the Windows 95 family has no links and takes no such option.
static int IsLink(HKEY key)
{
    DWORD type;

    return RegQueryValueExA(key, "SymbolicLinkValue", NULL, &type, NULL, NULL) == ERROR_SUCCESS && type == REG_LINK;
}

int DeleteKey(HKEY parent, const char *path, KeyDeletion how)
{
    char name[KEY_NAME_ROOM];
    DWORD size, subkeys, values;
    HKEY key;
    DWORD options = GetVersion() & 0x80000000 ? 0 : REG_OPTION_OPEN_LINK;
    LONG result = RegOpenKeyExA(parent, path, options, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &key);

    if (result == ERROR_FILE_NOT_FOUND)
        return 1;
    if (result != ERROR_SUCCESS)
        return 0;
    result = RegQueryInfoKeyA(key, NULL, NULL, NULL, &subkeys, NULL, NULL, &values, NULL, NULL, NULL, NULL);
    // A link stays, and nothing beyond it is touched.
    if (result != ERROR_SUCCESS || (options && IsLink(key))
        || (how == KEY_ONLY_WHEN_EMPTY && (subkeys != 0 || values != 0))) {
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
