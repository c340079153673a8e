// Settles an installation's journal: reads it, checks it against its run's scope, and undoes the run or makes it final.
#include "journal.h"
#include "journalformat.h"
#include "keyrestore.h"
#include "keys.h"
#include "pathvalue.h"
#include "product.h"
#include "productfiles.h"
#include "text.h"
#include "widefiles.h"
#include "log.h"
#include "access.h"
#include "folders.h"
#include "newfolder.h"
#include "system.h"

static int IsWindowsNt(void)
{
    return !(GetVersion() & 0x80000000);
}

char *AsideName(char *to, const char *path)
{
    CopyText(CopyText(to, path), AsideSuffix);
    return to;
}

int NoFileAt(const char *path)
{
    DWORD attributes = GetFileAttributesA(path);

    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

static int RemoveFolder(const char *folder)
{
    if (!RemoveDirectoryA(folder))
        return 0;
    LogLine("Removed the folder %s", folder);
    return 1;
}

// The journal of a run in progress is named in a key that every Windows
// has: one of the product's own would have to be made first, and its mere
// existence tells of an earlier installation.
int OpenJournalKey(int scope, REGSAM access, HKEY *key)
{
    char path[CURRENT_VERSION_ROOM];

    CurrentVersionPath(path, 0, 0);
    return RegOpenKeyExA(ScopeRoot(scope), path, 0, access, key) == ERROR_SUCCESS;
}

void ForgetJournal(int scope)
{
    HKEY key;

    if (OpenJournalKey(scope, KEY_SET_VALUE, &key)) {
        RegDeleteValueA(key, JournalValue);
        RegCloseKey(key);
    }
}

void ForgetJournalFolder(const char *path)
{
    char folder[JOURNAL_PATH_ROOM];

    if (FolderOf(folder, path, FOLDER_ALONE))
        RemoveDirectoryA(folder);
}

static BYTE *ReadWhole(HANDLE file, DWORD *size)
{
    BYTE *bytes;
    DWORD read;

    *size = GetFileSize(file, NULL);
    if (*size == INVALID_FILE_SIZE || *size > JOURNAL_SIZE_LIMIT || SetFilePointer(file, 0, NULL, FILE_BEGIN) != 0
        || (bytes = (BYTE *)GlobalAlloc(GMEM_FIXED, *size + 1)) == NULL)
        return 0;
    if (ReadFile(file, bytes, *size, &read, NULL) && read == *size)
        return bytes;
    GlobalFree(bytes);
    return 0;
}

// The texts of a record, each within JOURNAL_TEXT_ROOM characters and the
// record; 0 when one does not end there.
static int RecordTextsEnd(const RECORDHEAD *head, const BYTE **after)
{
    const BYTE *text = (const BYTE *)(head + 1), *end = text + head->Size;
    DWORD unit = head->Kind == RECORD_MOVED_WIDE ? sizeof(WCHAR) : 1;

    for (int needed = RecordTexts[head->Kind]; needed > 0; needed--) {
        DWORD length = 0;
        for (;; text += unit, length++) {
            if (text + unit > end || length >= JOURNAL_TEXT_ROOM)
                return 0;
            if (text[0] == 0 && (unit == 1 || text[1] == 0))
                break;
        }
        text += unit;
    }
    *after = text;
    return 1;
}

// The bytes after a well-formed record's texts, at a four-byte boundary,
// and how many there are.
static const BYTE *RecordBytes(const RECORDHEAD *head, DWORD *size)
{
    const BYTE *after;
    DWORD at;

    RecordTextsEnd(head, &after);
    at = (DWORD)(after - (const BYTE *)(head + 1) + RECORD_ALIGN - 1) & ~(RECORD_ALIGN - 1);
    *size = head->Size > at ? head->Size - at : 0;
    return (const BYTE *)(head + 1) + at;
}

// The records of a journal read once: where each starts, in order. 
struct RECORDS {
    const BYTE *Bytes;
    DWORD *Starts;
    DWORD Count;
    DWORD Size;   // where the last whole record ends
};

// Reads the records after the mark and format, up to a record a power cut
// tore. 0 when a record is not as written (a damaged journal).
static int ReadRecords(RECORDS *records, const BYTE *bytes, DWORD size)
{
    DWORD at = 2 * sizeof(DWORD);

    records->Bytes = bytes;
    records->Count = 0;
    records->Size = at;
    if (!(records->Starts = (DWORD *)GlobalAlloc(GMEM_FIXED, (size / sizeof(RECORDHEAD) + 1) * sizeof(DWORD))))
        return 0;
    // A file cut off before its mark and format ends there: no records.
    while (at <= size && size - at >= sizeof(RECORDHEAD)) {
        const RECORDHEAD *head = (const RECORDHEAD *)(bytes + at);
        const BYTE *after;
        if (head->Size > size - at - sizeof *head)
            break;   // torn: never acted on
        if (head->Kind >= RECORD_KINDS || head->Size % RECORD_ALIGN || !RecordTextsEnd(head, &after)
            || (head->Kind == RECORD_KEYS && !SavedKeysWellFormed((const BYTE *)(head + 1), head->Size))
            || (head->Kind != RECORD_ACCESS && head->Kind != RECORD_SCOPE && head->Kind != RECORD_KEYS
                && after + RECORD_ALIGN <= (const BYTE *)(head + 1) + head->Size))
            return 0;
        records->Starts[records->Count++] = at;
        at += sizeof *head + head->Size;
        records->Size = at;
    }
    return 1;
}

static const RECORDHEAD *RecordAt(const RECORDS *records, DWORD index)
{
    return (const RECORDHEAD *)(records->Bytes + records->Starts[index]);
}

// The second text of a record: after the first one's terminator.
static const void *SecondText(const void *first, int unit)
{
    if (unit == 1)
        return (const char *)first + lstrlenA((const char *)first) + 1;
    return (const WCHAR *)first + lstrlenW((const WCHAR *)first) + 1;
}

// After a move back failed: 1 when there was nothing to move back (the
// file gone from where it was moved to, or its folder gone), or a file is
// in the place it came from.
static int LastErrorMeansNothingToMove(void)
{
    DWORD error = GetLastError();

    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_ALREADY_EXISTS
           || error == ERROR_FILE_EXISTS;
}

// The scope of a run, from its journal: the folders it may act in.
enum { SCOPE_INSTALL, SCOPE_COMMON_MENU, SCOPE_USER_MENU, SCOPE_EARLIER, SCOPE_FOLDERS };
struct SCOPE {
    const char *Folders[SCOPE_FOLDERS];
    const BYTE *Sid;   // the account that ran, or 0
    DWORD SidSize;
};

// A name the run may act on in a folder of its scope: in the install or
// the earlier folder a product file, one set aside, or a settings file; in
// a Start Menu the shortcut, or the shortcut set aside.
static int NameInScope(const char *name, int menu)
{
    char aside[MAX_PATH];

    for (const char *c = name; *c; c++)
        if (*c == '/' || *c == ':' || *c == '*' || *c == '?')
            return 0;
    if (menu)
        return lstrcmpiA(name, ShortcutFile) == 0 || lstrcmpiA(name, AsideName(aside, ShortcutFile)) == 0;
    return IsInstallationFile(name);
}

// A file of the run's scope, by its ANSI path: its folder, however written,
// is one of the scope's. Kept with its backslash: "C:" alone would name the
// drive's current folder.
static int PathInScope(const SCOPE *scope, const char *path)
{
    char folder[JOURNAL_TEXT_ROOM];
    char *end = FolderOf(folder, path, FOLDER_AND_BACKSLASH);

    if (!end)
        return 0;
    for (int i = 0; i < SCOPE_FOLDERS; i++)
        if (scope->Folders[i] && scope->Folders[i][0] && SameFolder(folder, scope->Folders[i]))
            return NameInScope(path + (end - folder), i == SCOPE_COMMON_MENU || i == SCOPE_USER_MENU);
    return 0;
}

// A settings file moved by its wide names: a scope folder converted
// exactly, then a settings file's name.
static int WidePathInScope(const SCOPE *scope, const WCHAR *path)
{
    WCHAR folder[JOURNAL_TEXT_ROOM];
    const int folders[] = { SCOPE_INSTALL, SCOPE_EARLIER };

    for (int which : folders) {
        const WCHAR *name = path, *at;
        WCHAR *end;
        int same = 1;
        if (!scope->Folders[which] || !(end = WideFolder(folder, ARRAY_LENGTH(folder), scope->Folders[which])))
            continue;
        for (const WCHAR *f = folder; f < end && same; f++, name++)
            same = *name == *f;
        for (at = name; same && *at; at++)
            same = *at != L'\\' && *at != L'/' && *at != L':' && *at != L'*' && *at != L'?';
        if (same && IsWideSettingsName(name))
            return 1;
    }
    return 0;
}

// Whether the account that runs is the one that wrote the journal.
static int SameUser(const SCOPE *scope)
{
    const void *user = ProcessUser();

    return user ? SidLength(user) == scope->SidSize && SameSid(user, scope->Sid) : scope->SidSize == 0;
}

// Reads the scope from the records; 0, with the record named in the log,
// when one reaches beyond it or the journal does not start with one.
static int CheckScope(const RECORDS *records, SCOPE *scope)
{
    // Once each: their undo always changes something.
    int keys = 0, access = 0;

    for (int i = 0; i < SCOPE_FOLDERS; i++)
        scope->Folders[i] = 0;
    scope->Sid = 0;
    scope->SidSize = 0;
    for (DWORD index = 0; index < records->Count; index++) {
        const RECORDHEAD *head = RecordAt(records, index);
        const char *path = (const char *)(head + 1);
        const char *install = scope->Folders[SCOPE_INSTALL], *earlier = scope->Folders[SCOPE_EARLIER];
        int inScope = index > 0;
        switch (head->Kind) {
        case RECORD_SCOPE:
            inScope = index == 0 && HasDrivePrefix(path);
            scope->Folders[SCOPE_INSTALL] = path;
            scope->Folders[SCOPE_COMMON_MENU] = (const char *)SecondText(path, 1);
            scope->Folders[SCOPE_USER_MENU] = (const char *)SecondText(scope->Folders[SCOPE_COMMON_MENU], 1);
            scope->Sid = RecordBytes(head, &scope->SidSize);
            // A SID, or nothing where there is none.
            scope->SidSize = scope->SidSize >= 8 && SidLength(scope->Sid) <= scope->SidSize ? SidLength(scope->Sid) : 0;
            break;
        case RECORD_EARLIER:
            inScope = inScope && !earlier && HasDrivePrefix(path);
            scope->Folders[SCOPE_EARLIER] = path;
            break;
        case RECORD_FOLDER_MADE:
            inScope = index == 1 && lstrcmpiA(path, install) == 0;
            break;
        case RECORD_ACCESS:
            inScope = inScope && !access++ && lstrcmpiA(path, install) == 0;
            break;
        case RECORD_KEYS:
            inScope = inScope && !keys++;
            break;
        case RECORD_LEAVE:
            inScope = inScope && earlier && lstrcmpiA(path, earlier) == 0;
            break;
        case RECORD_MADE:
        case RECORD_ASIDE:
            inScope = inScope && PathInScope(scope, path);
            break;
        case RECORD_MOVED:
            inScope = inScope && PathInScope(scope, path) && PathInScope(scope, (const char *)SecondText(path, 1));
            break;
        case RECORD_MOVED_WIDE:
            inScope = inScope && WidePathInScope(scope, (const WCHAR *)path)
                      && WidePathInScope(scope, (const WCHAR *)SecondText(path, sizeof(WCHAR)));
            break;
        }
        if (!inScope) {
            LogLine("Out of the run's scope: record %lu, of kind %lu", index + 1, head->Kind);
            return 0;
        }
    }
    return 1;
}

typedef BOOL(WINAPI *SetFileSecurityCall)(LPCSTR, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR);

// Puts a folder's access list back as it was saved, with its protection.
static int RestoreAccess(const RECORDHEAD *head)
{
    SetFileSecurityCall set = (SetFileSecurityCall)(void *)BoundFunction(CALL_SET_FILE_SECURITY);
    const char *folder = (const char *)(head + 1);
    DWORD size;
    const BYTE *descriptor = RecordBytes(head, &size);
    SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION;

    if (!set)
        return 1;
    if (!DescriptorWhole(descriptor, size))
        return 0;
    what |= ((const SECURITY_DESCRIPTOR_RELATIVE *)descriptor)->Control & SE_DACL_PROTECTED
                ? PROTECTED_DACL_SECURITY_INFORMATION
                : UNPROTECTED_DACL_SECURITY_INFORMATION;
    return set(folder, what, (PSECURITY_DESCRIPTOR)descriptor) || GetLastError() == ERROR_FILE_NOT_FOUND
           || GetLastError() == ERROR_PATH_NOT_FOUND;
}

// 1 when the change is undone; each undo may be done again, should the
// one before have been cut off.
static int UndoRecord(const RECORDHEAD *head, const SCOPE *scope, SETTLING *settling)
{
    char aside[ASIDE_ROOM];
    const char *path = (const char *)(head + 1);
    DWORD version = GetVersion();
    WIDEFILECALLS calls;

    switch (head->Kind) {
    case RECORD_KEYS:
        RestoreKeys((const BYTE *)path, head->Size, settling->Scope,
                    version & 0x80000000 ? VER_PLATFORM_WIN32_WINDOWS : VER_PLATFORM_WIN32_NT, LOBYTE(version),
                    SameUser(scope));
        return 1;
    case RECORD_ACCESS:
        return RestoreAccess(head);
    case RECORD_MADE:
        if (settling->Running && lstrcmpiA(path, settling->Running) == 0)
            return settling->RunningMade = 1;
        return NoFileAt(path) || DiscardFile(path);
    case RECORD_ASIDE:
        // Only while the file is aside: once back, it stays. The running
        // program stays in the place of its earlier copy, the same product's.
        if (settling->Running && lstrcmpiA(path, settling->Running) == 0)
            return NoFileAt(AsideName(aside, path)) || DiscardFile(aside);
        return NoFileAt(AsideName(aside, path)) || ((NoFileAt(path) || DiscardFile(path)) && MoveFileA(aside, path));
    // A move that was never made (a file of that name was there already),
    // or was moved back, has nothing to move.
    case RECORD_MOVED:
        return MoveFileA((const char *)SecondText(path, 1), path) || LastErrorMeansNothingToMove();
    case RECORD_MOVED_WIDE:
        return BindWideFileCalls(&calls)
               && (calls.Move((const WCHAR *)SecondText(path, sizeof(WCHAR)), (const WCHAR *)path)
                   || LastErrorMeansNothingToMove());
    }
    return 1;
}

// Whether undoing a record would change anything: a file it names is there.
static int NeedsUndo(const RECORDHEAD *head)
{
    char aside[ASIDE_ROOM];
    const char *path = (const char *)(head + 1);
    WIN32_FIND_DATAW found;
    WIDEFILECALLS calls;
    HANDLE search;

    switch (head->Kind) {
    case RECORD_MADE:
        return !NoFileAt(path);
    case RECORD_ASIDE:
        return !NoFileAt(AsideName(aside, path));
    case RECORD_MOVED:
        return !NoFileAt((const char *)SecondText(path, 1));
    case RECORD_MOVED_WIDE:
        if (!BindWideFileCalls(&calls))
            return 1;
        search = calls.FindFirst((const WCHAR *)SecondText(path, sizeof(WCHAR)), &found);
        if (search == INVALID_HANDLE_VALUE)
            return 0;
        FindClose(search);
        return 1;
    }
    return 1;
}

// Cuts the journal at `at`, for good.
static void CutAt(HANDLE file, DWORD at)
{
    if (SetFilePointer(file, at, NULL, FILE_BEGIN) == at && SetEndOfFile(file))
        FlushFileBuffers(file);
}

// Undoes the records from the last to the first, cutting each off the file
// once undone, so that an undo cut off in its turn goes on from there the
// next time. A record with nothing to undo is passed over and cut off with
// the next that changes something, before that change: the change could
// give it something to undo (a file moved back where the run had made one
// of the same name). The work is linear in the records, and costs a write
// to disk only for what changes. 0 when a change could not be undone (a
// file held open): the journal stays for a later run.
static int Unwind(HANDLE file, const RECORDS *records, const SCOPE *scope, SETTLING *settling)
{
    DWORD end = records->Size;

    for (DWORD index = records->Count; index-- > 0;) {
        const RECORDHEAD *head = RecordAt(records, index);
        DWORD at = records->Starts[index];
        if (head->Kind == RECORD_FOLDER_MADE || head->Kind == RECORD_SCOPE)
            return 1;
        if (!NeedsUndo(head))
            continue;
        if (end != at + sizeof *head + head->Size)
            CutAt(file, at + sizeof *head + head->Size);
        if (!UndoRecord(head, scope, settling))
            return 0;
        CutAt(file, end = at);
    }
    return 1;
}

// Deletes what was set aside and removes the folders left. A folder that
// holds anything else stays: that was told when the run was done.
static void Finish(const RECORDS *records, SETTLING *settling)
{
    char aside[ASIDE_ROOM];

    for (DWORD index = 0; index < records->Count; index++) {
        const RECORDHEAD *head = RecordAt(records, index);
        const char *path = (const char *)(head + 1);
        if (head->Kind == RECORD_ASIDE)
            DiscardFile(AsideName(aside, path));
        else if (head->Kind == RECORD_LEAVE && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES
                 && !RemoveFolder(path))
            settling->FolderStayed = 1;
    }
}

// Deletes a settled journal, then its folder, then its name: a run cut off
// in between finds the name of a journal that is gone.
static void DeleteJournal(const char *path, int scope)
{
    DeleteFileA(path);
    ForgetJournalFolder(path);
    ForgetJournal(scope);
}

// Settles the journal open in `file`: made final when the run was done,
// else undone; then deletes it and, undone, the folder the run made. 0
// when it cannot be read whole, a record is damaged or out of the run's
// scope, or a change could not be undone: the journal then stays.
int SettleJournal(HANDLE file, const char *path, int done, SETTLING *settling)
{
    char madeFolder[JOURNAL_TEXT_ROOM];
    RECORDS records;
    SCOPE scope;
    DWORD size;
    BYTE *bytes = ReadWhole(file, &size);
    int settled = 0;

    madeFolder[0] = 0;
    records.Starts = 0;
    if (!bytes) {
        LogLine("Cannot be read whole, or too large: %s", path);
    } else if (!ReadRecords(&records, bytes, size) || !CheckScope(&records, &scope)) {
        LogLine("Damaged, or beyond its run's scope: %s", path);
    } else {
        for (DWORD index = 0; index < records.Count; index++) {
            const RECORDHEAD *head = RecordAt(&records, index);
            if (head->Kind == RECORD_DONE)
                done = 1;
            else if (head->Kind == RECORD_FOLDER_MADE)
                CopyText(madeFolder, (const char *)(head + 1));
        }
        if (done)
            Finish(&records, settling);
        settled = done || Unwind(file, &records, &scope, settling);
    }
    if (records.Starts)
        GlobalFree(records.Starts);
    if (bytes)
        GlobalFree(bytes);
    CloseHandle(file);
    if (!settled) {
        LogLine("Left as it is: %s", path);
        return 0;
    }
    DeleteJournal(path, settling->Scope);
    if (!done && madeFolder[0])
        RemoveMadeFolder(madeFolder);
    return 1;
}

void RemoveMadeFolder(const char *folder)
{
    char parent[JOURNAL_TEXT_ROOM];

    // No folder can be removed while it is a process's current folder.
    if (FolderOf(parent, folder, FOLDER_AND_BACKSLASH))
        SetCurrentDirectoryA(parent);
    RemoveFolder(folder);
}

// A name of the shape this program gives its journals: a folder of its own
// whose name is the prefix and sixteen hexadecimal digits, and the file.
static int JournalShaped(const char *path)
{
    char folder[JOURNAL_PATH_ROOM];
    char *end = FolderOf(folder, path, FOLDER_ALONE), *name;

    if (!end || !HasDrivePrefix(path) || lstrcmpiA(path + (end - folder) + 1, JournalFile) != 0
        || !(name = LastBackslash(folder)) || lstrlenA(++name) != NEW_FOLDER_NAME_CHARS(JournalFolderPrefix) - 1)
        return 0;
    for (int i = 0; i < (int)sizeof JournalFolderPrefix - 1; i++)
        if (name[i] != JournalFolderPrefix[i])
            return 0;
    for (name += sizeof JournalFolderPrefix - 1; *name; name++)
        if (!((*name >= '0' && *name <= '9') || (*name >= 'a' && *name <= 'f')))
            return 0;
    return 1;
}

// On Windows NT, only SYSTEM and Administrators may have written the
// journal and its folder, or changed either since; the Windows 95 family
// has no access lists. The current user's own journal may be that user's
// too, but only to a run without an administrator's rights: a process of
// the account that is not elevated could have written it, and must not
// steer one that is.
static int OnlyTrustedWrote(const char *path, int scope)
{
    char folder[JOURNAL_PATH_ROOM];
    const void *user = scope == FOR_CURRENT_USER ? UnelevatedUser() : NULL;

    if (!IsWindowsNt())
        return 1;
    FolderOf(folder, path, FOLDER_ALONE);
    return WhoMayChangePath(folder, user) == ACCESS_PRIVATE && WhoMayChangePath(path, user) == ACCESS_PRIVATE;
}

// Settles the journal the registry names. 1 when settled or none is
// there; 0 when it is left as it is.
static int Recover(const char *path, SETTLING *settling)
{
    DWORD head[2], read, error;
    HANDLE file;

    if (!JournalShaped(path)) {
        LogLine("Not a journal of this program's, left as it is: %s", path);
        return 0;
    }
    // Opened before its access is read, and kept open: nobody can then
    // swap it for another file between the two.
    file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        // The run was settled, and cut off before its journal's name went.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            return 0;
        ForgetJournalFolder(path);
        ForgetJournal(settling->Scope);
        return 1;
    }
    if (!OnlyTrustedWrote(path, settling->Scope)) {
        LogLine("Others could have written it, left as it is: %s", path);
        CloseHandle(file);
        return 0;
    }
    // A journal cut off before its mark and format holds nothing to undo.
    if (!ReadFile(file, head, sizeof head, &read, NULL)
        || (read == sizeof head && (head[0] != JournalMark || head[1] != JournalFormat))) {
        LogLine("Of another format or unreadable, left as it is: %s", path);
        CloseHandle(file);
        return 0;
    }
    LogLine("Settling the run cut off: %s", path);
    return SettleJournal(file, path, 0, settling);
}

int RecoverJournal(int scope, const char *running, char *journal)
{
    SETTLING settling = { running, 0, 0, scope };
    HKEY key;
    int named = 0, settled = 1;

    journal[0] = 0;
    if (OpenJournalKey(scope, KEY_QUERY_VALUE, &key)) {
        named = ReadKeyPath(key, JournalValue, journal, JOURNAL_PATH_ROOM);
        RegCloseKey(key);
    }
    if (named)
        settled = Recover(journal, &settling);
    return !settled ? RECOVERY_UNSETTLED : settling.RunningMade ? RECOVERY_RUNNING_LEFT : RECOVERY_SETTLED;
}
