// Opening and closing chains of registry keys, the way every step walks the
// registry, and where the machine's file associations live.
#include "keys.h"
#include "text.h"

// Opens each name below the one before it, starting at `root`, and stops at the first that fails;
// returns how many opened, so CloseKeys(keys, result) closes exactly those. With three names and
// the second missing, it returns 1.
int OpenKeyChain(HKEY root, const char *const *names, int count, REGSAM access, HKEY *keys)
{
    int opened;

    for (opened = 0; opened < count; opened++) {
        HKEY parent = opened ? keys[opened - 1] : root;
        if (RegOpenKeyExA(parent, names[opened], 0, access, &keys[opened]) != ERROR_SUCCESS)
            break;
    }
    return opened;
}

int OpenKey(HKEY parent, const char *name, REGSAM access, HKEY *keys, int *opened)
{
    // The key is counted only once it has opened, so keys[0..*opened) stays closable by CloseKeys
    // after any failure.
    if (RegOpenKeyExA(parent, name, 0, access, &keys[*opened]) != ERROR_SUCCESS)
        return 0;
    ++*opened;
    return 1;
}

void CloseKeys(HKEY *keys, int count)
{
    // Closes from the last opened back to the first, each subkey before its parent.
    while (count > 0)
        RegCloseKey(keys[--count]);
}

int ReadKeyText(HKEY key, const char *value, char *to, DWORD room)
{
    // One byte is held back for the terminator, since a stored value need not end with one.
    DWORD size = room - 1;

    if (RegQueryValueExA(key, value, NULL, NULL, (BYTE *)to, &size) != ERROR_SUCCESS)
        return 0;
    to[size] = 0;
    return 1;
}

HKEY ScopeRoot(int scope)
{
    return scope == FOR_CURRENT_USER ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

char *CurrentVersionPath(char *to, const char *key, const char *entry)
{
    const char *below[] = { key, entry };
    // The path is relative, the same below either root; a `key` or `entry` of 0 is left out.
    char *end = CopyText(to, MachineSoftwareKey);

    for (const char *name : CurrentVersionChain)
        end = CopyText(CopyText(end, "\\"), name);
    for (const char *name : below)
        if (name)
            end = CopyText(CopyText(end, "\\"), name);
    return to;
}

HKEY AssociationKey(int scope, DWORD platformId, DWORD majorVersion, const char *name, char *to)
{
    // Windows NT 5 and later keep classes below each scope's root; earlier systems only have
    // HKEY_CLASSES_ROOT.
    if (platformId == VER_PLATFORM_WIN32_NT && majorVersion >= 5) {
        JoinPath(to, ClassesKey, name);
        return ScopeRoot(scope);
    }
    CopyText(to, name);
    return HKEY_CLASSES_ROOT;
}

HKEY ProductKeyPath(int key, int scope, DWORD platformId, DWORD majorVersion, char *to)
{
    // The user keys always belong to HKEY_CURRENT_USER, and every key does in a run for the
    // current user alone.
    int user = key == KEY_USER_MAKER || key == KEY_USER_PRODUCT || scope == FOR_CURRENT_USER;
    HKEY root = ScopeRoot(scope);

    switch (key) {
    case KEY_MAKER:
    case KEY_PRODUCT:
    case KEY_USER_MAKER:
    case KEY_USER_PRODUCT:
        JoinPath(to, user ? UserSoftwareKey : MachineSoftwareKey, MakerName);
        if (key == KEY_PRODUCT || key == KEY_USER_PRODUCT)
            AppendText(AppendText(to, "\\"), ProductName);
        return user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    case KEY_APP_PATH:
        CurrentVersionPath(to, AppPathsKey, ProgramFile);
        return root;
    case KEY_UNINSTALL_LIST:
        CurrentVersionPath(to, UninstallKey, 0);
        return root;
    case KEY_UNINSTALL_ENTRY:
        CurrentVersionPath(to, UninstallKey, ProductName);
        return root;
    case KEY_EXTENSION:
        return AssociationKey(scope, platformId, majorVersion, SettingsExtension, to);
    // Every remaining key is the product's own association.
    default:
        return AssociationKey(scope, platformId, majorVersion, ProductName, to);
    }
}

int IsSharedParent(int key)
{
    // These parents may hold other entries too; RestoreKeys deletes one only when empty and never
    // rewrites it.
    return key == KEY_MAKER || key == KEY_UNINSTALL_LIST || key == KEY_USER_MAKER;
}
