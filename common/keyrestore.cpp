// Puts the registry keys an installation may change back as its journal saved them.
#include "keyrestore.h"
#include "keys.h"
#include "keydelete.h"
#include "journalformat.h"
#include "text.h"

// The saved bytes, read with their bounds checked: a journal cut off or
// damaged stops the reading, never overruns it.
struct SAVEDREADER {
    const BYTE *At, *End;
};

static int TakeDword(SAVEDREADER *reader, DWORD *value)
{
    if (reader->End - reader->At < 4)
        return 0;
    *value = reader->At[0] | reader->At[1] << 8 | reader->At[2] << 16 | (DWORD)reader->At[3] << 24;
    reader->At += 4;
    return 1;
}

static const char *TakeText(SAVEDREADER *reader)
{
    const BYTE *text = reader->At;

    while (reader->At < reader->End)
        if (*reader->At++ == 0)
            return (const char *)text;
    return 0;
}

// Reads one saved key, and makes it below `parent` with its values and
// subkeys unless `parent` is 0. 0 when the saved bytes end early, hold
// what no saved key holds, or nest deeper than the limit. Walked without
// recursion: the depth costs a handle each, not a stack frame.
static int WalkTree(SAVEDREADER *reader, HKEY parent, const char *name)
{
    HKEY keys[SAVED_DEPTH_LIMIT + 1];
    DWORD tag, type, size;
    const char *item = name;
    int depth = 0;

    for (;;) {
        HKEY above = depth ? keys[depth - 1] : parent;
        if (!above || RegCreateKeyExA(above, item, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_WRITE, NULL, &keys[depth],
                                      NULL) != ERROR_SUCCESS)
            keys[depth] = NULL;
        // The values and subkeys of keys[depth], up to its end.
        for (;;) {
            if (!TakeDword(reader, &tag))
                goto close;
            if (tag == SAVED_END) {
                if (keys[depth])
                    RegCloseKey(keys[depth]);
                if (depth-- == 0)
                    return 1;
                continue;
            }
            if (!(item = TakeText(reader)))
                goto close;
            if (tag == SAVED_SUBKEY) {
                if (depth == SAVED_DEPTH_LIMIT)
                    goto close;
                depth++;
                break;
            }
            if (tag != SAVED_VALUE || !TakeDword(reader, &type) || !TakeDword(reader, &size)
                || size > (DWORD)(reader->End - reader->At))
                goto close;
            if (keys[depth])
                RegSetValueExA(keys[depth], item, 0, type, reader->At, size);
            reader->At += size;
        }
    }
close:
    for (; depth >= 0; depth--)
        if (keys[depth])
            RegCloseKey(keys[depth]);
    return 0;
}

// Reads a saved key's number and whether it existed, and passes over its
// tree; 0 when the bytes are not the next key of the table.
static int TakeKey(SAVEDREADER *reader, int expected, DWORD *existed, const BYTE **tree)
{
    DWORD index;

    if (!TakeDword(reader, &index) || index != (DWORD)expected || !TakeDword(reader, existed) || *existed > 1)
        return 0;
    *tree = reader->At;
    return !*existed || IsSharedParent(expected) || WalkTree(reader, NULL, NULL);
}

int SavedKeysWellFormed(const BYTE *saved, DWORD size)
{
    SAVEDREADER reader = { saved, saved + size };
    const BYTE *tree;
    DWORD existed;

    for (int index = 0; index < PRODUCT_KEYS; index++)
        if (!TakeKey(&reader, index, &existed, &tree))
            return 0;
    // The journal pads its records to four bytes with zeros.
    if (reader.End - reader.At >= 4)
        return 0;
    for (; reader.At < reader.End; reader.At++)
        if (*reader.At)
            return 0;
    return 1;
}

void RestoreKeys(const BYTE *saved, DWORD size, int scope, DWORD platformId, DWORD majorVersion, int sameUser)
{
    const BYTE *trees[PRODUCT_KEYS];
    DWORD existed[PRODUCT_KEYS];
    char path[PRODUCT_KEY_ROOM];
    SAVEDREADER reader = { saved, saved + size };

    for (int index = 0; index < PRODUCT_KEYS; index++)
        if (!TakeKey(&reader, index, &existed[index], &trees[index]))
            return;
    // Back in reverse, subkeys before their parents.
    for (int index = PRODUCT_KEYS; index-- > 0;) {
        HKEY root = ProductKeyPath(index, scope, platformId, majorVersion, path);
        if (root == HKEY_CURRENT_USER && !sameUser)
            continue;
        if (IsSharedParent(index)) {
            if (!existed[index])
                DeleteKey(root, path, KEY_ONLY_WHEN_EMPTY);
            continue;
        }
        DeleteKey(root, path, KEY_WITH_SUBKEYS);
        reader.At = trees[index];
        if (existed[index])
            WalkTree(&reader, root, path);
    }
}
