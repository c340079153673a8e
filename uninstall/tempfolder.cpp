// Makes the temporary copy's own folder: a new one under a name that no other
// program can foresee, that only SYSTEM and Administrators may change.
#include "uninstall.h"

typedef DWORD(WINAPI *TempPathCall)(DWORD, LPWSTR);

// The temporary folder: on Windows 11 and recent Windows 10 the one of the
// account, so that a run as SYSTEM takes the system's own and not the one
// every user may write to. On Windows NT it is read in wide characters and
// taken by its ANSI form: a user name may hold characters the code page lacks.
static DWORD TempPath(char *folder)
{
    TempPathCall tempPath = (TempPathCall)(void *)BoundFunction(CALL_GET_TEMP_PATH2_W);
    WCHAR wide[MAX_PATH];
    DWORD length;

    if (!tempPath)
        tempPath = (TempPathCall)(void *)BoundFunction(CALL_GET_TEMP_PATH_W);
    // Windows 95 has the wide call as a stand-in that fails.
    if (tempPath && (length = tempPath(MAX_PATH, wide)) != 0)
        return length < MAX_PATH && AnsiPathOf(folder, MAX_PATH, wide) ? lstrlenA(folder) : 0;
    return GetTempPathA(MAX_PATH, folder);
}

int MakeTempFolder(char *folder)
{
    static DWORD descriptor[DESCRIPTOR_ROOM];
    SECURITY_ATTRIBUTES security = { sizeof security, NULL, FALSE }, *given = NULL;
    DWORD length = TempPath(folder);

    // Room for the folder's name and the longest name in it.
    if (length == 0 || length + NEW_FOLDER_NAME_CHARS(TempCopyPrefix) + 1 + sizeof TempCopyFile >= MAX_PATH)
        return 0;
    DropTrailingBackslash(folder);
    // The Windows 95 family has no access lists.
    if (UninstallState.PlatformId == VER_PLATFORM_WIN32_NT) {
        // The user, when not elevated, to remove the copy in the end.
        security.lpSecurityDescriptor = PrivateDescriptor(descriptor, NULL, UnelevatedUser());
        given = &security;
    }
    return MakeNewFolder(folder, TempCopyPrefix, given);
}
