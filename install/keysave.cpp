// Saves the registry keys an installation may change into its journal, before it changes any.
#include "journalwriter.h"
#include "../common/keys.h"
#include "../common/journalformat.h"
#include "../common/text.h"

// A write counts only when every byte went out: a short write fails like a failed call.
static int Put(HANDLE file, const void *bytes, DWORD size)
{
    DWORD written;

    return WriteFile(file, bytes, size, &written, NULL) && written == size;
}

static int PutDword(HANDLE file, DWORD value)
{
    return Put(file, &value, sizeof value);
}

static int PutText(HANDLE file, const char *text)
{
    return Put(file, text, lstrlenA(text) + 1);
}

static int SaveValues(HANDLE file, HKEY key)
{
    DWORD nameRoom, dataRoom, nameSize, type, size;
    BYTE *scratch;
    LONG result = ERROR_SUCCESS;

    // The largest value name comes without its terminator, so nameRoom grows by one; the name goes
    // at the start of scratch and the data right after it, at scratch + nameRoom.
    if (RegQueryInfoKeyA(key, NULL, NULL, NULL, NULL, NULL, NULL, NULL, &nameRoom, &dataRoom, NULL, NULL)
            != ERROR_SUCCESS
        || (scratch = (BYTE *)GlobalAlloc(GMEM_FIXED, ++nameRoom + dataRoom + 1)) == NULL)
        return 0;
    for (DWORD index = 0; result == ERROR_SUCCESS; index++) {
        nameSize = nameRoom;
        size = dataRoom;
        result = RegEnumValueA(key, index, (char *)scratch, &nameSize, NULL, &type, scratch + nameRoom, &size);
        // Each value is written as SAVED_VALUE, its name with its zero (a name of 4 characters
        // takes 5 bytes), its type, its size and its data; a failed write ends the loop as
        // ERROR_WRITE_FAULT.
        if (result == ERROR_SUCCESS
            && !(PutDword(file, SAVED_VALUE) && Put(file, scratch, nameSize + 1) && PutDword(file, type)
                 && PutDword(file, size) && Put(file, scratch + nameRoom, size)))
            result = ERROR_WRITE_FAULT;
    }
    GlobalFree(scratch);
    // Only an enumeration that ran out of values counts as saved.
    return result == ERROR_NO_MORE_ITEMS;
}

// The key's values come first, then each subkey as SAVED_SUBKEY, its name and its own tree, and
// SAVED_END closes the key, so a reader can rebuild the nesting.
static int SaveTree(HANDLE file, HKEY key, int depth)
{
    char name[KEY_NAME_ROOM];
    DWORD size;
    HKEY subkey;
    LONG result = ERROR_SUCCESS;
    int saved;

    if (!SaveValues(file, key))
        return 0;
    for (DWORD index = 0; result == ERROR_SUCCESS; index++) {
        size = sizeof name;
        // A name longer than the buffer ends the loop with ERROR_MORE_DATA, and the key then
        // fails.
        result = RegEnumKeyExA(key, index, name, &size, NULL, NULL, NULL, NULL);
        if (result != ERROR_SUCCESS)
            break;
        // The top key is at depth 0, so a subkey under a key at SAVED_DEPTH_LIMIT fails the save.
        if (depth == SAVED_DEPTH_LIMIT || (result = RegOpenKeyExA(key, name, 0, KEY_READ, &subkey)) != ERROR_SUCCESS)
            return 0;
        saved = PutDword(file, SAVED_SUBKEY) && PutText(file, name) && SaveTree(file, subkey, depth + 1);
        RegCloseKey(subkey);
        if (!saved)
            return 0;
    }
    return result == ERROR_NO_MORE_ITEMS && PutDword(file, SAVED_END);
}

int SaveProductKeys(HANDLE file, int scope, DWORD platformId, DWORD majorVersion)
{
    char path[PRODUCT_KEY_ROOM];
    HKEY key;
    LONG result;
    int saved;

    for (int index = 0; index < PRODUCT_KEYS; index++) {
        HKEY root = ProductKeyPath(index, scope, platformId, majorVersion, path);
        result = RegOpenKeyExA(root, path, 0, KEY_READ, &key);
        // A missing key is still recorded, as not existing.
        if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
            return 0;
        // A shared parent's existence alone is saved, never its contents.
        saved = PutDword(file, index) && PutDword(file, result == ERROR_SUCCESS)
                && (result != ERROR_SUCCESS || IsSharedParent(index) || SaveTree(file, key, 0));
        if (result == ERROR_SUCCESS)
            RegCloseKey(key);
        if (!saved)
            return 0;
    }
    return 1;
}
