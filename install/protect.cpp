// The install folder kept as safe as the Program Files folder: only SYSTEM and Administrators may change it.
#include "install.h"
#include "../common/access.h"
#include "journalwriter.h"
#include "../common/productfiles.h"
#include "../common/system.h"

typedef BOOL(WINAPI *ReadSecurityCall)(LPCSTR, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, DWORD, LPDWORD);
typedef BOOL(WINAPI *WriteSecurityCall)(LPCSTR, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR);

PSECURITY_DESCRIPTOR ProgramFilesDescriptor(DWORD *room, const void *owner)
{
    const ACCESSENTRY entries[] = {
        { SystemSid, FILE_ALL_ACCESS },
        { AdministratorsSid, FILE_ALL_ACCESS },
        { UsersSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE },
    };

    return BuildDescriptor(room, owner, entries, ARRAY_LENGTH(entries));
}

SECURITY_ATTRIBUTES *MadeFolderSecurity(SECURITY_ATTRIBUTES *security, DWORD *room)
{
    // The Windows 95 family keeps no access lists; a folder of the current
    // user's alone takes the list of the user's own profile, whose owner
    // must go on changing it without an administrator.
    if (SetupState.PlatformId != VER_PLATFORM_WIN32_NT || SetupState.Scope == FOR_CURRENT_USER)
        return NULL;
    security->nLength = sizeof *security;
    security->bInheritHandle = FALSE;
    // The maker's own default owner: one it may always give.
    security->lpSecurityDescriptor = ProgramFilesDescriptor(room, NULL);
    return security;
}

// Nothing in the folder but what an installation leaves: no folder, no other file.
static int HoldsOnlyProduct(const char *folder)
{
    WIN32_FIND_DATAA found;
    char pattern[INSTALL_PATH_ROOM];
    HANDLE search = FindFirstFileA(JoinPath(pattern, folder, "*"), &found);
    int only = 1;

    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const char *name = found.cFileName;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        only = !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsInstallationFile(name);
    } while (only && FindNextFileA(search, &found));
    FindClose(search);
    return only;
}

UINT CheckFolderAccess(void)
{
    const char *path = SetupState.InstallPath;

    SetupState.FolderOpen = 0;
    if (SetupState.PlatformId != VER_PLATFORM_WIN32_NT || SetupState.FolderMade)
        return 0;
    // What the current user installs alone is that user's to change, and a
    // run without an administrator's rights can do no more than the user.
    // An elevated one takes no folder that others may change, and never
    // secures one: the user must keep changing it.
    if (SetupState.Scope == FOR_CURRENT_USER) {
        if (UnelevatedUser() || WhoMayChangePath(path, ProcessUser()) != ACCESS_OPEN)
            return 0;
        SetupState.StepMessageInsert = path;
        return IDS_OPEN_FOLDER;
    }
    if (WhoMayChangePath(path, NULL) != ACCESS_OPEN)
        return 0;
    // A drive root's list is the volume's: never changed.
    if (path[3] == 0 || !HoldsOnlyProduct(path)) {
        SetupState.StepMessageInsert = path;
        return IDS_OPEN_FOLDER;
    }
    SetupState.FolderOpen = 1;
    return 0;
}

UINT SecureInstallFolder(void)
{
    // A descriptor of a handful of entries; a longer one is no folder's to secure.
    static DWORD old[512];
    DWORD room[DESCRIPTOR_ROOM], size;
    const char *path = SetupState.InstallPath;
    ReadSecurityCall read = (ReadSecurityCall)(void *)BoundFunction(CALL_GET_FILE_SECURITY);
    WriteSecurityCall write = (WriteSecurityCall)(void *)BoundFunction(CALL_SET_FILE_SECURITY);
    PSECURITY_DESCRIPTOR secured = ProgramFilesDescriptor(room, AdministratorsSid);

    if (!SetupState.FolderOpen)
        return 0;
    SetupState.StepMessageInsert = path;
    if (!read || !write || !read(path, DACL_SECURITY_INFORMATION, old, sizeof old, &size)
        || !NoteAccessChanged(path, old, size)
        || !write(path, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, secured))
        return IDS_OPEN_FOLDER;
    // Its owner may always change the list again, so Administrators take it
    // where Windows lets them; where it does not, the list stands as set.
    write(path, OWNER_SECURITY_INFORMATION, secured);
    LogLine("Secured %s", path);
    // What others put there before the list changed stays theirs.
    return HoldsOnlyProduct(path) ? 0 : IDS_OPEN_FOLDER;
}
