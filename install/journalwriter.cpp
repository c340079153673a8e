// Writes this run's journal: each record on disk before its change is made; then undoes the run or makes it final.
#include "journalwriter.h"
#include "../common/journal.h"
#include "../common/journalformat.h"
#include "../common/keys.h"
#include "../common/product.h"
#include "../common/text.h"
#include "../common/log.h"
#include "../common/access.h"
#include "../common/folders.h"
#include "../common/newfolder.h"
#include "../common/system.h"
#include "../common/shellfolders.h"

// The journal this run writes; File is 0 until it has begun and once it is settled.
static struct {
    HANDLE File;
    int Scope;
    char Path[JOURNAL_PATH_ROOM];
} Journal;

// Writes the bytes and waits until they are on the disk.
static int WriteThrough(HANDLE file, const void *bytes, DWORD size)
{
    DWORD written;

    return WriteFile(file, bytes, size, &written, NULL) && written == size && FlushFileBuffers(file);
}

// A record of up to three texts, ANSI or wide by `unit`, and bytes after
// them, on disk before the change. Static: two wide paths would take most
// of a stack frame.
#define ACCESS_ROOM 2048
static int WriteRecord(DWORD kind, const void *first, const void *second, int unit, const void *bytes = 0,
                       DWORD size = 0, const void *third = 0)
{
    static BYTE record[sizeof(RECORDHEAD) + 2 * JOURNAL_TEXT_ROOM * sizeof(WCHAR) + ACCESS_ROOM + RECORD_ALIGN];
    RECORDHEAD *head = (RECORDHEAD *)record;
    BYTE *at = record + sizeof *head;
    const void *texts[] = { first, second, third };

    for (const void *text : texts) {
        if (!text)
            continue;
        int length = unit == 1 ? lstrlenA((const char *)text) : lstrlenW((const WCHAR *)text);
        if (length >= JOURNAL_TEXT_ROOM)
            return 0;
        for (int i = 0; i < (length + 1) * unit; i++)
            *at++ = ((const BYTE *)text)[i];
    }
    if (size > ACCESS_ROOM)
        return 0;
    while ((at - record) % RECORD_ALIGN)
        *at++ = 0;
    for (DWORD i = 0; i < size; i++)
        *at++ = ((const BYTE *)bytes)[i];
    while ((at - record) % RECORD_ALIGN)
        *at++ = 0;
    head->Kind = kind;
    head->Size = (DWORD)(at - record - sizeof *head);
    // No change is made unrecorded; and a journal the next run would refuse
    // to read is never written.
    if (!Journal.File || GetFileSize(Journal.File, NULL) + (at - record) > JOURNAL_SIZE_LIMIT)
        return 0;
    return WriteThrough(Journal.File, record, (DWORD)(at - record));
}

int NoteMade(const char *path)
{
    return WriteRecord(RECORD_MADE, path, 0, 1);
}

int NoteMoved(const char *from, const char *to)
{
    return WriteRecord(RECORD_MOVED, from, to, 1);
}

int NoteAccessChanged(const char *folder, const void *descriptor, DWORD size)
{
    return WriteRecord(RECORD_ACCESS, folder, 0, 1, descriptor, size);
}

int NoteMovedWide(const WCHAR *from, const WCHAR *to)
{
    return WriteRecord(RECORD_MOVED_WIDE, from, to, sizeof(WCHAR));
}

int SetAside(const char *path)
{
    char aside[ASIDE_ROOM];

    if (NoFileAt(path))
        return 1;
    // A file under the aside name is not this run's to bring back.
    if (!NoFileAt(AsideName(aside, path)) || !WriteRecord(RECORD_ASIDE, path, 0, 1) || !MoveFileA(path, aside))
        return 0;
    LogLine("Set aside %s", path);
    return 1;
}

int LeaveFolder(const char *folder)
{
    return WriteRecord(RECORD_LEAVE, folder, 0, 1);
}

// Where journals' folders are made: all users' program data, which
// Windows 2000 and later have, else the Windows folder; for the current
// user alone, that user's local application data. MAX_PATH bytes.
static int JournalBase(char *to, int scope)
{
    UINT length;

    if (FindSpecialFolder(NULL, scope == FOR_CURRENT_USER ? CSIDL_LOCAL_APPDATA : CSIDL_COMMON_APPDATA, to))
        return 1;
    if (scope == FOR_CURRENT_USER)
        return 0;
    length = GetWindowsDirectoryA(to, MAX_PATH);
    return length != 0 && length < MAX_PATH;
}

// What only SYSTEM and Administrators may change, owned by `owner` (NULL:
// the maker's default), for the journal and its folder; NULL on the
// Windows 95 family, which has no access lists. Owned by Administrators,
// not by whichever administrator runs: an account's own processes that are
// not elevated could otherwise change the list of what it owns. The
// current user's own journal is that user's too, when the run has no
// administrator's rights: the next such run must settle it.
static SECURITY_ATTRIBUTES *JournalSecurity(SECURITY_ATTRIBUTES *security, DWORD platformId, const void *owner)
{
    static DWORD descriptor[DESCRIPTOR_ROOM];

    if (platformId != VER_PLATFORM_WIN32_NT)
        return NULL;
    security->nLength = sizeof *security;
    security->bInheritHandle = FALSE;
    security->lpSecurityDescriptor
        = PrivateDescriptor(descriptor, owner, Journal.Scope == FOR_CURRENT_USER ? UnelevatedUser() : NULL);
    return security;
}

// Whether to try again with the maker's own default owner: an account that
// may not give Administrators what it makes.
static int OwnerRefused(DWORD platformId)
{
    return platformId == VER_PLATFORM_WIN32_NT && GetLastError() == ERROR_INVALID_OWNER;
}

// The folder of a new journal, in `path` (JOURNAL_PATH_ROOM bytes).
static int MakeJournalFolder(char *path, DWORD platformId)
{
    SECURITY_ATTRIBUTES security;

    if (!JournalBase(path, Journal.Scope)
        || lstrlenA(path) + NEW_FOLDER_NAME_CHARS(JournalFolderPrefix) + 1 + sizeof JournalFile > JOURNAL_PATH_ROOM)
        return 0;
    DropTrailingBackslash(path);
    if (MakeNewFolder(path, JournalFolderPrefix, JournalSecurity(&security, platformId, AdministratorsSid)))
        return 1;
    if (!OwnerRefused(platformId))
        return 0;
    FolderOf(path, path, FOLDER_ALONE);   // back to the parent
    return MakeNewFolder(path, JournalFolderPrefix, JournalSecurity(&security, platformId, NULL));
}

static HANDLE MakeJournalFile(const char *path, DWORD platformId)
{
    SECURITY_ATTRIBUTES security;
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0,
                              JournalSecurity(&security, platformId, AdministratorsSid), CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN, NULL);

    if (file != INVALID_HANDLE_VALUE || !OwnerRefused(platformId))
        return file;
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, JournalSecurity(&security, platformId, NULL), CREATE_NEW,
                       FILE_ATTRIBUTE_HIDDEN, NULL);
}

// The scope of the run: the install folder, both Start Menus (empty where
// the shell cannot name them), and the account that runs.
static int WriteScope(const char *folder)
{
    char menus[2][MAX_PATH];
    const int which[] = { CSIDL_COMMON_STARTMENU, CSIDL_STARTMENU };
    // None on the Windows 95 family, which has no accounts.
    const void *user = ProcessUser();

    for (int i = 0; i < 2; i++)
        if (!FindSpecialFolder(NULL, which[i], menus[i]))
            menus[i][0] = 0;
    return WriteRecord(RECORD_SCOPE, folder, menus[0], 1, user, user ? SidLength(user) : 0, menus[1]);
}

int BeginJournal(int scope, const char *folder, int folderMade, DWORD platformId, DWORD majorVersion)
{
    const DWORD head[] = { JournalMark, JournalFormat };
    RECORDHEAD keys = { RECORD_KEYS, SIZE_UNKNOWN };
    const BYTE zeros[RECORD_ALIGN] = { 0 };
    DWORD start, end, written;
    HANDLE file;
    HKEY key;
    int failure = JOURNAL_FILE_FAILED;

    Journal.Scope = scope;
    if (lstrlenA(folder) >= JOURNAL_TEXT_ROOM || !MakeJournalFolder(Journal.Path, platformId))
        return failure;
    AppendText(AppendText(Journal.Path, "\\"), JournalFile);
    // Named before it exists, so that no journal is ever on disk that the
    // registry does not name: one cut off before its first record is gone.
    if (!OpenJournalKey(scope, KEY_SET_VALUE, &key)) {
        ForgetJournalFolder(Journal.Path);
        return JOURNAL_REGISTRY_FAILED;
    }
    failure = RegSetValueExA(key, JournalValue, 0, REG_SZ, (const BYTE *)Journal.Path, lstrlenA(Journal.Path) + 1)
                      == ERROR_SUCCESS ? JOURNAL_FILE_FAILED : JOURNAL_REGISTRY_FAILED;
    RegCloseKey(key);
    if (failure == JOURNAL_REGISTRY_FAILED) {
        ForgetJournalFolder(Journal.Path);
        return failure;
    }
    if ((file = MakeJournalFile(Journal.Path, platformId)) == INVALID_HANDLE_VALUE) {
        ForgetJournal(scope);
        ForgetJournalFolder(Journal.Path);
        return failure;
    }
    Journal.File = file;
    // The keys' record gets its size once they are written.
    if (WriteThrough(file, head, sizeof head) && WriteScope(folder)
        && (!folderMade || WriteRecord(RECORD_FOLDER_MADE, folder, 0, 1))
        && (start = SetFilePointer(file, 0, NULL, FILE_CURRENT)) != INVALID_SET_FILE_POINTER
        && WriteThrough(file, &keys, sizeof keys)) {
        failure = JOURNAL_REGISTRY_FAILED;
        if (SaveProductKeys(file, scope, platformId, majorVersion)
            && (end = SetFilePointer(file, 0, NULL, FILE_CURRENT)) < JOURNAL_SIZE_LIMIT / 2
            && WriteFile(file, zeros, (RECORD_ALIGN - end % RECORD_ALIGN) % RECORD_ALIGN, &written, NULL)
            && (end += written, keys.Size = end - start - sizeof keys,
                SetFilePointer(file, start, NULL, FILE_BEGIN) == start)
            && WriteThrough(file, &keys, sizeof keys) && SetFilePointer(file, 0, NULL, FILE_END) == end)
            failure = JOURNAL_BEGUN;
    }
    if (failure) {
        UndoJournal();
        return failure;
    }
    LogLine("Journal: %s", Journal.Path);
    return JOURNAL_BEGUN;
}

int NoteEarlierFolder(const char *folder)
{
    return WriteRecord(RECORD_EARLIER, folder, 0, 1);
}

void UndoJournal(void)
{
    if (!Journal.File)
        return;
    SETTLING settling = { 0, 0, 0, Journal.Scope };

    LogLine("Undoing the installation");
    SettleJournal(Journal.File, Journal.Path, 0, &settling);
    Journal.File = 0;
}

int CommitJournal(void)
{
    const RECORDHEAD done = { RECORD_DONE, 0 };
    SETTLING settling = { 0, 0, 0, Journal.Scope };
    HANDLE file = Journal.File;

    if (!file)
        return 1;
    // From here on a cut-off run is finished, not undone.
    WriteThrough(file, &done, sizeof done);
    Journal.File = 0;
    return SettleJournal(file, Journal.Path, 1, &settling) && !settling.FolderStayed;
}

