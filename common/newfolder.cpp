// Makes a folder under a new name that no other program can foresee.
#include "newfolder.h"
#include "system.h"
#include "text.h"

typedef BOOLEAN(WINAPI *RandomCall)(PVOID, ULONG);

// Bytes that no other program can foresee: the system's random generator
// (Windows XP and later), else a mix of the time, ids and addresses. The
// mix can at worst be guessed, and a name taken by someone else is never
// used; what keeps the folder safe on Windows NT is its access list.
static void RandomBytes(BYTE *bytes, DWORD attempt)
{
    RandomCall random = (RandomCall)(void *)BoundFunction(CALL_RANDOM);
    DWORD mix;

    if (random && random(bytes, NEW_FOLDER_NAME_BYTES))
        return;
    mix = GetTickCount() ^ (GetCurrentProcessId() << 16) ^ (DWORD)(UINT_PTR)&mix ^ attempt;
    for (DWORD i = 0; i < NEW_FOLDER_NAME_BYTES; i++) {
        mix = mix * 1103515245 + 12345;
        bytes[i] = (BYTE)(mix >> 24);
    }
}

int MakeNewFolder(char *path, const char *prefix, SECURITY_ATTRIBUTES *security)
{
    static const char Digits[] = "0123456789abcdef";
    BYTE bytes[NEW_FOLDER_NAME_BYTES];
    char *name = CopyText(CopyText(path + lstrlenA(path), "\\"), prefix);

    for (DWORD attempt = 0; attempt < NEW_FOLDER_TRIES; attempt++) {
        RandomBytes(bytes, attempt);
        for (DWORD i = 0; i < NEW_FOLDER_NAME_BYTES; i++) {
            name[2 * i] = Digits[bytes[i] >> 4];
            name[2 * i + 1] = Digits[bytes[i] & 15];
        }
        name[2 * NEW_FOLDER_NAME_BYTES] = 0;
        if (CreateDirectoryA(path, security))
            return 1;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return 0;
    }
    return 0;
}
