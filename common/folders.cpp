// Where the running program lies, what lies beside it, and whether two folders are one.
#include "folders.h"
#include "text.h"
#include "system.h"
#include "widefiles.h"

ModuleNameCall WideModuleNameCall(void)
{
    return (ModuleNameCall)(void *)BoundFunction(CALL_GET_MODULE_FILE_NAME_W);
}

int AskModulePath(HMODULE module, ModuleNameCall wideName, void *to, DWORD room)
{
    DWORD length = wideName ? wideName(module, (WCHAR *)to, room) : GetModuleFileNameA(module, (char *)to, room);

    return length == 0 ? PROGRAM_PATH_FAILED : length < room ? PROGRAM_PATH_READ : PROGRAM_PATH_TOO_LONG;
}

static DWORD NoProgramPath(int *why, int answer)
{
    if (why)
        *why = answer;
    return 0;
}

DWORD ProgramPath(char *to, DWORD room, int *why)
{
    ModuleNameCall wideName = WideModuleNameCall();
    WCHAR wide[WIDE_PATH_CHARS];
    int answer;

    // Windows 95 has the wide call as a stand-in that fails.
    if (wideName && (answer = AskModulePath(NULL, wideName, wide, WIDE_PATH_CHARS)) != PROGRAM_PATH_FAILED)
        return answer == PROGRAM_PATH_READ && AnsiPathOf(to, room, wide)
                   ? lstrlenA(to)
                   : NoProgramPath(why, PROGRAM_PATH_NO_ANSI_FORM);
    answer = AskModulePath(NULL, NULL, to, room);
    return answer == PROGRAM_PATH_READ ? lstrlenA(to) : NoProgramPath(why, answer);
}

int ProgramFolder(char *to, DWORD room)
{
    return ProgramPath(to, room, NULL) && FolderOf(to, to, FOLDER_AND_BACKSLASH);
}

const char *LocalRedirection(char *to)
{
    DWORD room = LOCAL_REDIRECT_ROOM - (sizeof LocalRedirectSuffix - 1);
    DWORD length = ProgramPath(to, room, NULL);
    char *cut;

    if (length == 0 || !(cut = LastBackslash(to)))
        return 0;
    CopyText(to + length, LocalRedirectSuffix);
    return GetFileAttributesA(to) != INVALID_FILE_ATTRIBUTES ? cut + 1 : 0;
}

int HasDrivePrefix(const char *text)
{
    char letter = text[0] | 0x20;
    return letter >= 'a' && letter <= 'z' && text[1] == ':' && text[2] == '\\';
}

// Folders are compared by their full short form, and as written when that
// cannot be had.
static void ComparableFolder(const char *folder, char *to, DWORD room)
{
    char full[COMPARED_FOLDER_ROOM];
    DWORD length = GetFullPathNameA(folder, sizeof full, full, NULL);

    if (length == 0 || length >= sizeof full)
        CopyText(full, folder);
    length = GetShortPathNameA(full, to, room);
    if (length == 0 || length >= room)
        CopyText(to, full);
    DropTrailingBackslash(to);
}

int SameFolder(const char *a, const char *b)
{
    char first[COMPARED_FOLDER_ROOM], second[COMPARED_FOLDER_ROOM];

    ComparableFolder(a, first, sizeof first);
    ComparableFolder(b, second, sizeof second);
    return lstrcmpiA(first, second) == 0;
}
