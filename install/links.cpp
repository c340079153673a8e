// Refuses a folder or file that is a junction or a symbolic link: what the run changes there would land in another place.
#include "install.h"

// What the refusal names, read when the run has ended.
static char Linked[INSTALL_PATH_ROOM];

static int IsLink(const char *path)
{
    DWORD attributes = GetFileAttributesA(path);

    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

static UINT Refuse(const char *path)
{
    CopyText(Linked, path);
    SetupState.StepMessageInsert = Linked;
    return IDS_LINKED_PATH;
}

UINT RefuseLinkedFolder(const char *path)
{
    char part[INSTALL_PATH_ROOM];
    char *at, cut;

    // Each folder from the drive's root down, cut at each backslash, which
    // the drive's "X:\" ends before; by characters, as text.h says.
    CopyText(part, path);
    for (at = part + 3;; at = CharNextA(at)) {
        if (*at != '\\' && *at != 0)
            continue;
        cut = *at;
        *at = 0;
        if (IsLink(part))
            return Refuse(part);
        if ((*at = cut) == 0)
            return 0;
    }
}

UINT RefuseLinkedFiles(void)
{
    char oldPath[PREVIOUS_PATH_ROOM], path[PREVIOUS_PATH_ROOM + MAX_PATH];
    WIN32_FIND_DATAA found;
    HANDLE search;
    UINT failure = 0;

    for (int i = 0; i < COPIED_FILE_COUNT; i++)
        if (IsLink(InstallFolderPath(path, ProductFiles[i])))
            return Refuse(path);
    if (!FindPreviousInstall(oldPath))
        return 0;
    if (IsLink(oldPath))
        return Refuse(oldPath);
    // The setup's own folder keeps its files (previous.cpp).
    if (!IsSetupFolder(oldPath))
        for (const char *file : ProductFiles)
            if (IsLink(JoinPath(path, oldPath, file)))
                return Refuse(path);
    // Settings files move only out of another folder.
    if (SameFolder(oldPath, SetupState.InstallPath)
        || (search = FindFirstFileA(JoinPath(path, oldPath, SettingsPattern), &found)) == INVALID_HANDLE_VALUE)
        return 0;
    do
        if (IsSettingsName(found.cFileName) && IsLink(JoinPath(path, oldPath, found.cFileName)))
            failure = Refuse(path);
    while (!failure && FindNextFileA(search, &found));
    FindClose(search);
    return failure;
}
