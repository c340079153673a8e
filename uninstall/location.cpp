// Finds the folder the uninstaller runs from, and what of the product the
// registry records there and the folder still holds.
#include "uninstall.h"

char *AddName(char *end, const char *name)
{
    return CopyText(CopyText(end, "\\"), name);
}

typedef int (*ValueReader)(HKEY key, const char *value, char *to, DWORD room);

static int ReadWith(ValueReader read, HKEY root, const char *path, const char *value, char *to, DWORD room)
{
    HKEY key;
    int done;

    if (RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    done = read(key, value, to, room);
    RegCloseKey(key);
    return done;
}

int ReadString(HKEY root, const char *path, const char *value, char *to, DWORD room)
{
    return ReadWith(ReadKeyText, root, path, value, to, room);
}

int InOwnFolder(const char *file)
{
    char folder[MAX_PATH];

    // Only a path from a drive's root names a folder whatever is current.
    if (!HasDrivePrefix(file) || lstrlenA(file) >= MAX_PATH)
        return 0;
    FolderOf(folder, file, FOLDER_AND_BACKSLASH);
    return SameFolder(folder, UninstallState.Folder);
}

int FileThere(const char *path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int LocateInstallation(void)
{
    char path[FOLDER_PATH_ROOM];
    int why;

    UninstallState.MessageId = IDS_NO_PROGRAM_PATH;
    if (!ProgramPath(UninstallState.Program, MAX_PATH, &why)) {
        // Windows NT gave the path, but its folder's name has characters the
        // code page lacks and no short form to stand for it.
        if (why == PROGRAM_PATH_NO_ANSI_FORM)
            UninstallState.MessageId = IDS_NO_ANSI_FORM;
        return 0;
    }
    if (!FolderOf(UninstallState.Folder, UninstallState.Program, FOLDER_ALONE))
        return 0;
    // Beside the setup program it is part of the setup files, perhaps on a
    // disc: they are not an installation.
    UninstallState.MessageId = IDS_SETUP_FOLDER;
    return !FileThere(JoinPath(path, UninstallState.Folder, SetupFile));
}

// Whether the scope's registry records an installation in this folder, by
// its App Paths entry or its uninstall entry.
static int RecordedHere(void)
{
    char path[FOLDER_PATH_ROOM], recorded[FOLDER_PATH_ROOM];
    HKEY root = ScopeRoot(UninstallState.Scope);
    static_assert(KEY_PATH_ROOM <= FOLDER_PATH_ROOM, "a key path fits where a file path does");

    // A folder not given from its drive's root is nobody's: the setup
    // would not take it for an installation either. One whose true name has
    // no ANSI form is another folder's: this one has such a form.
    int recordedFolder = ReadString(root, CurrentVersionPath(path, AppPathsKey, ProgramFile),
                                    AppPathValue, recorded, MAX_PATH)
                         && HasDrivePrefix(recorded);

    UninstallState.RecordedHere = recordedFolder
                                  && ReadWith(ReadKeyPath, root, path, AppPathValue, recorded, MAX_PATH)
                                  && SameFolder(recorded, UninstallState.Folder);
    UninstallState.OtherInstallation = recordedFolder && !UninstallState.RecordedHere;
    UninstallState.EntryHere = ReadWith(ReadKeyCommandProgram, root,
                                        CurrentVersionPath(path, UninstallKey, ProductName), UninstallStringValue,
                                        recorded, sizeof recorded)
                               && InOwnFolder(recorded);
    return UninstallState.RecordedHere || UninstallState.EntryHere;
}

int FindScope(void)
{
    UninstallState.Scope = FOR_CURRENT_USER;
    if (UninstallState.PlatformId == VER_PLATFORM_WIN32_NT && UninstallState.MajorVersion >= 5 && RecordedHere())
        return 0;
    UninstallState.Scope = FOR_ALL_USERS;
    return RecordedHere();
}

int IsInstalled(void)
{
    char path[FOLDER_PATH_ROOM];

    if (RecordedHere())
        return 1;
    // Without a record, only the product's program makes the folder an
    // installation: the names of its texts (License.txt, Readme.txt, Log.txt,
    // Order.txt) are anyone's, and a copy of this program in a shared
    // folder must not take them.
    return FileThere(JoinPath(path, UninstallState.Folder, ProgramFile));
}
