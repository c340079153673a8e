// Answers the token's questions and the elevation request as Windows would for an account without an administrator's rights.
#include "account_answers.h"
#include <set>
#include <shellapi.h>
#include <shlobj.h>

static AccountAnswers *Active;
// Set only from the environment. While it is empty, elevation requests are not written anywhere.
static std::string RecordFile;

// What the account may not change: the machine's keys, and these folders
// (lower case, with a backslash at the end).
static std::set<HKEY> MachineKeys;
// Each entry is lower case and ends in a backslash. A prefix match on "c:\windows\" therefore does
// not catch "c:\windowsold\file".
static std::vector<std::string> ClosedFolders;
// Access bits that can change a key. Opening a machine key for reading alone still passes.
static const REGSAM KeyChanges = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;
// Access bits that can change a file or its attributes, owner or list, when given to CreateFile.
static const DWORD FileChanges = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES
                                 | FILE_WRITE_EA | DELETE | WRITE_DAC | WRITE_OWNER;

// The real calls, by their place in RefusedCalls.
enum { REAL_OPEN_KEY, REAL_CREATE_KEY, REAL_SET_VALUE, REAL_DELETE_KEY, REAL_DELETE_VALUE, REAL_CLOSE_KEY,
       REAL_CREATE_DIRECTORY, REAL_CREATE_FILE, REAL_MOVE_FILE, REAL_DELETE_FILE, REAL_REMOVE_DIRECTORY,
       REAL_SET_ATTRIBUTES, REAL_CALLS };
static void *Real[REAL_CALLS];
#define REAL(call, type) ((type)Real[call])

static bool IsMachineKey(HKEY key)
{
    return key == HKEY_LOCAL_MACHINE || MachineKeys.count(key) != 0;
}

static bool InClosedFolder(const char *path)
{
    char full[MAX_PATH * 2];
    // Relative paths resolve against the current directory. A null path, one that does not
    // resolve, or one too long for the buffer counts as outside every closed folder.
    DWORD length = path ? GetFullPathNameA(path, sizeof full, full, NULL) : 0;
    if (length == 0 || length >= sizeof full)
        return false;
    CharLowerBuffA(full, length);
    for (const std::string &folder : ClosedFolders)
        if (std::string(full).compare(0, folder.size(), folder) == 0)
            return true;
    return false;
}

static bool InClosedFolder(const WCHAR *path)
{
    char ansi[MAX_PATH * 2];
    // Wide paths are compared in the ANSI code page. A failed conversion counts as outside every
    // closed folder.
    return WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, sizeof ansi, NULL, NULL) && InClosedFolder(ansi);
}

// Refuses as Windows does, and notes what was refused.
template <typename Result> static Result Refuse(const char *call, const std::string &names, Result failed)
{
    Active->Refused.push_back(std::string(call) + " " + names);
    SetLastError(ERROR_ACCESS_DENIED);
    return failed;
}

static LONG WINAPI UserOpenKey(HKEY parent, LPCSTR name, DWORD options, REGSAM access, PHKEY key)
{
    // On a machine key, an open asking for any change right is refused; a read-only open goes
    // through. A successful open under a machine key is tracked, so later writes through the new
    // handle are refused.
    if (IsMachineKey(parent) && (access & KeyChanges))
        return Refuse<LONG>("RegOpenKeyExA", name ? name : "", ERROR_ACCESS_DENIED);
    LONG result = REAL(REAL_OPEN_KEY, decltype(&RegOpenKeyExA))(parent, name, options, access, key);
    if (result == ERROR_SUCCESS && IsMachineKey(parent))
        MachineKeys.insert(*key);
    return result;
}

static LONG WINAPI UserCreateKey(HKEY parent, LPCSTR name, DWORD reserved, LPSTR kind, DWORD options, REGSAM access,
                                 LPSECURITY_ATTRIBUTES security, PHKEY key, LPDWORD disposition)
{
    // Refused under a machine key whatever access is asked, since creating is itself a change.
    if (IsMachineKey(parent))
        return Refuse<LONG>("RegCreateKeyExA", name ? name : "", ERROR_ACCESS_DENIED);
    return REAL(REAL_CREATE_KEY, decltype(&RegCreateKeyExA))(parent, name, reserved, kind, options, access, security,
                                                              key, disposition);
}

static LONG WINAPI UserSetValue(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE *data, DWORD size)
{
    if (IsMachineKey(key))
        return Refuse<LONG>("RegSetValueExA", name ? name : "(default)", ERROR_ACCESS_DENIED);
    return REAL(REAL_SET_VALUE, decltype(&RegSetValueExA))(key, name, reserved, type, data, size);
}

static LONG WINAPI UserSetWideValue(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE *data, DWORD size)
{
    if (IsMachineKey(key))
        return Refuse<LONG>("RegSetValueExW", "", ERROR_ACCESS_DENIED);
    // Wide calls are only answered at lookup, not in the import table, so this direct call reaches
    // the platform's own function.
    return RegSetValueExW(key, name, reserved, type, data, size);
}

static LONG WINAPI UserDeleteKey(HKEY parent, LPCSTR name)
{
    if (IsMachineKey(parent))
        return Refuse<LONG>("RegDeleteKeyA", name ? name : "", ERROR_ACCESS_DENIED);
    return REAL(REAL_DELETE_KEY, decltype(&RegDeleteKeyA))(parent, name);
}

static LONG WINAPI UserDeleteValue(HKEY key, LPCSTR name)
{
    if (IsMachineKey(key))
        return Refuse<LONG>("RegDeleteValueA", name ? name : "(default)", ERROR_ACCESS_DENIED);
    return REAL(REAL_DELETE_VALUE, decltype(&RegDeleteValueA))(key, name);
}

static LONG WINAPI UserCloseKey(HKEY key)
{
    // Erased before closing, so a later handle that reuses this value is not taken for a machine
    // key.
    MachineKeys.erase(key);
    return REAL(REAL_CLOSE_KEY, decltype(&RegCloseKey))(key);
}

static BOOL WINAPI UserCreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES security)
{
    if (InClosedFolder(path))
        return Refuse<BOOL>("CreateDirectoryA", path, FALSE);
    return REAL(REAL_CREATE_DIRECTORY, decltype(&CreateDirectoryA))(path, security);
}

static BOOL WINAPI UserCreateWideDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES security)
{
    if (InClosedFolder(path))
        return Refuse<BOOL>("CreateDirectoryW", "", FALSE);
    return CreateDirectoryW(path, security);
}

static HANDLE WINAPI UserCreateFile(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                    DWORD disposition, DWORD flags, HANDLE pattern)
{
    // Opening an existing file with no change rights passes even in a closed folder. Any change
    // bit, or a disposition that can create or truncate, is refused there: CREATE_ALWAYS under
    // Program Files fails with ERROR_ACCESS_DENIED.
    if (((access & FileChanges) || disposition != OPEN_EXISTING) && InClosedFolder(path))
        return Refuse<HANDLE>("CreateFileA", path, INVALID_HANDLE_VALUE);
    return REAL(REAL_CREATE_FILE, decltype(&CreateFileA))(path, access, share, security, disposition, flags, pattern);
}

static HANDLE WINAPI UserCreateWideFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                        DWORD disposition, DWORD flags, HANDLE pattern)
{
    if (((access & FileChanges) || disposition != OPEN_EXISTING) && InClosedFolder(path))
        return Refuse<HANDLE>("CreateFileW", "", INVALID_HANDLE_VALUE);
    return CreateFileW(path, access, share, security, disposition, flags, pattern);
}

static BOOL WINAPI UserMoveFile(LPCSTR from, LPCSTR to)
{
    // Refused if either end lies in a closed folder, though only the source is recorded.
    if (InClosedFolder(from) || InClosedFolder(to))
        return Refuse<BOOL>("MoveFileA", from, FALSE);
    return REAL(REAL_MOVE_FILE, decltype(&MoveFileA))(from, to);
}

static BOOL WINAPI UserMoveWideFile(LPCWSTR from, LPCWSTR to)
{
    if (InClosedFolder(from) || InClosedFolder(to))
        return Refuse<BOOL>("MoveFileW", "", FALSE);
    return MoveFileW(from, to);
}

// Only administrators may have a file moved or deleted at the next restart.
static BOOL WINAPI UserMoveFileLater(LPCSTR from, LPCSTR to, DWORD flags)
{
    // A delayed move is refused whatever the paths. The destination may be null (deletion at
    // restart), so it is only checked when given; MoveFileExA is not swapped in the import table
    // and reaches the platform.
    if ((flags & MOVEFILE_DELAY_UNTIL_REBOOT) || InClosedFolder(from) || (to && InClosedFolder(to)))
        return Refuse<BOOL>("MoveFileExA", from, FALSE);
    return MoveFileExA(from, to, flags);
}

static BOOL WINAPI UserDeleteFile(LPCSTR path)
{
    if (InClosedFolder(path))
        return Refuse<BOOL>("DeleteFileA", path, FALSE);
    return REAL(REAL_DELETE_FILE, decltype(&DeleteFileA))(path);
}

static BOOL WINAPI UserRemoveDirectory(LPCSTR path)
{
    if (InClosedFolder(path))
        return Refuse<BOOL>("RemoveDirectoryA", path, FALSE);
    return REAL(REAL_REMOVE_DIRECTORY, decltype(&RemoveDirectoryA))(path);
}

static BOOL WINAPI UserRemoveWideDirectory(LPCWSTR path)
{
    if (InClosedFolder(path))
        return Refuse<BOOL>("RemoveDirectoryW", "", FALSE);
    return RemoveDirectoryW(path);
}

static BOOL WINAPI UserSetAttributes(LPCSTR path, DWORD attributes)
{
    if (InClosedFolder(path))
        return Refuse<BOOL>("SetFileAttributesA", path, FALSE);
    return REAL(REAL_SET_ATTRIBUTES, decltype(&SetFileAttributesA))(path, attributes);
}

// The imported calls that change the machine, in the order of Real.
static const struct {
    const char *Dll, *Function;
    // Each row's index matches its REAL_ enum value, which is how Real is filled.
    void *StandIn;
} RefusedCalls[REAL_CALLS] = {
    { "advapi32.dll", "RegOpenKeyExA", (void *)UserOpenKey },
    { "advapi32.dll", "RegCreateKeyExA", (void *)UserCreateKey },
    { "advapi32.dll", "RegSetValueExA", (void *)UserSetValue },
    { "advapi32.dll", "RegDeleteKeyA", (void *)UserDeleteKey },
    { "advapi32.dll", "RegDeleteValueA", (void *)UserDeleteValue },
    { "advapi32.dll", "RegCloseKey", (void *)UserCloseKey },
    { "kernel32.dll", "CreateDirectoryA", (void *)UserCreateDirectory },
    { "kernel32.dll", "CreateFileA", (void *)UserCreateFile },
    { "kernel32.dll", "MoveFileA", (void *)UserMoveFile },
    { "kernel32.dll", "DeleteFileA", (void *)UserDeleteFile },
    { "kernel32.dll", "RemoveDirectoryA", (void *)UserRemoveDirectory },
    { "kernel32.dll", "SetFileAttributesA", (void *)UserSetAttributes },
};
// The same calls bound at run time, answered at their lookup.
static const struct {
    const char *Function;
    void *StandIn;
} RefusedBoundCalls[] = {
    { "RegSetValueExW", (void *)UserSetWideValue },     { "CreateDirectoryW", (void *)UserCreateWideDirectory },
    { "CreateFileW", (void *)UserCreateWideFile },      { "MoveFileW", (void *)UserMoveWideFile },
    { "RemoveDirectoryW", (void *)UserRemoveWideDirectory }, { "MoveFileExA", (void *)UserMoveFileLater },
};

static std::string ClosedFolder(const std::string &path)
{
    std::string lower = path;
    CharLowerBuffA(&lower[0], (DWORD)lower.size());
    // Lower-cases and adds a trailing backslash when missing, so "C:\Windows" becomes
    // "c:\windows\".
    return lower.empty() || lower.back() == '\\' ? lower : lower + "\\";
}

typedef BOOL(WINAPI *TokenInformationCall)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD);
typedef BOOL(WINAPI *ShellExecuteCall)(SHELLEXECUTEINFOW *);

static std::string Utf8(const WCHAR *text)
{
    // A null string gives "". A failed conversion, for example one longer than the buffer, gives
    // "?"; otherwise the terminator is dropped.
    if (!text)
        return "";
    char bytes[4 * MAX_PATH];
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, NULL, NULL);
    return length > 0 ? std::string(bytes, length - 1) : "?";
}

static bool IsAdministrators(PSID sid)
{
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators;
    // Builds the built-in Administrators group SID and compares it with the given one.
    bool same = AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                         0, 0, &administrators)
                && EqualSid(sid, administrators);
    FreeSid(administrators);
    return same;
}

static BOOL WINAPI AnswerToken(HANDLE token, TOKEN_INFORMATION_CLASS part, LPVOID to, DWORD room, PDWORD size)
{
    // Elevation type is answered wholly here. ACCOUNT_LIMITED reads as a split token awaiting
    // consent; any other account reads as a plain one.
    if (part == TokenElevationType) {
        *size = sizeof(TOKEN_ELEVATION_TYPE);
        if (room < *size) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        *(TOKEN_ELEVATION_TYPE *)to =
            Active->Account == ACCOUNT_LIMITED ? TokenElevationTypeLimited : TokenElevationTypeDefault;
        return TRUE;
    }
    if (!GetTokenInformation(token, part, to, room, size))
        return FALSE;
    // An administrator before elevation holds the group for denying only;
    // a user's token does not hold it at all, which reads the same here.
    if (part == TokenGroups) {
        // Marking Administrators deny-only means checks for an enabled membership find none.
        TOKEN_GROUPS *groups = (TOKEN_GROUPS *)to;
        for (DWORD i = 0; i < groups->GroupCount; i++)
            if (IsAdministrators(groups->Groups[i].Sid))
                groups->Groups[i].Attributes = SE_GROUP_USE_FOR_DENY_ONLY;
    }
    return TRUE;
}

// Adds the request to the record file, when one is named.
static void Record(const ElevationRequest &request)
{
    if (RecordFile.empty())
        return;
    // Opened to append and created if missing, and shared for writing, so the child and the test
    // can use the same record. Fields are tab-separated and each request ends with a newline, the
    // form RecordedElevations reads.
    HANDLE file = CreateFileA(RecordFile.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_ALWAYS, 0, NULL);
    std::string line = request.Verb + "\t" + request.File + "\t" + request.Parameters + "\t" + request.Folder + "\n";
    DWORD written;
    WriteFile(file, line.data(), (DWORD)line.size(), &written, NULL);
    CloseHandle(file);
}

static BOOL WINAPI AnswerElevation(SHELLEXECUTEINFOW *run)
{
    Record({ Utf8(run->lpVerb), Utf8(run->lpFile), Utf8(run->lpParameters), Utf8(run->lpDirectory) });
    // A refused grant fails with ERROR_CANCELLED, as when the user declines consent.
    if (!Active->Grant) {
        SetLastError(ERROR_CANCELLED);
        return FALSE;
    }
    // The program started runs as the administrator who gave consent.
    SetEnvironmentVariableA(ACCOUNT_ANSWERS_VARIABLE, NULL);
    SHELLEXECUTEINFOW granted = *run;
    // Clearing the verb makes the platform start the program plainly, not ask for elevation again.
    // The process handle and instance are copied back because the caller reads them from its own
    // structure.
    granted.lpVerb = NULL;
    BOOL started = ShellExecuteExW(&granted);
    run->hProcess = granted.hProcess;
    run->hInstApp = granted.hInstApp;
    return started;
}

static FARPROC WINAPI LookUp(HMODULE module, LPCSTR name)
{
    if (HIWORD((ULONG_PTR)name) && lstrcmpA(name, "GetTokenInformation") == 0)
        return (FARPROC)(void *)AnswerToken;
    if (HIWORD((ULONG_PTR)name) && lstrcmpA(name, "ShellExecuteExW") == 0)
        return (FARPROC)(void *)AnswerElevation;
    for (const auto &call : RefusedBoundCalls)
        if (HIWORD((ULONG_PTR)name) && lstrcmpA(name, call.Function) == 0)
            return (FARPROC)call.StandIn;
    return ((FARPROC(WINAPI *)(HMODULE, LPCSTR))Active->Swap.Original)(module, name);
}

AccountAnswers::AccountAnswers(int account, bool grant)
    : Account(account), Grant(grant), Swap("kernel32.dll", "GetProcAddress", (void *)LookUp)
{
    // The closed folders are the Windows directory, the ProgramFiles folder and the common Start
    // menu.
    char windows[MAX_PATH] = "", programs[MAX_PATH] = "", menu[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, sizeof windows);
    GetEnvironmentVariableA("ProgramFiles", programs, sizeof programs);
    SHGetSpecialFolderPathA(NULL, menu, CSIDL_COMMON_STARTMENU, FALSE);
    ClosedFolders = { ClosedFolder(windows), ClosedFolder(programs), ClosedFolder(menu) };
    // Cleared so that handles tracked by an earlier instance do not carry over.
    MachineKeys.clear();
    Active = this;
    for (int call = 0; call < REAL_CALLS; call++)
        if (IsImported(RefusedCalls[call].Dll, RefusedCalls[call].Function)) {
            Refusals.push_back(new ImportSwap(RefusedCalls[call].Dll, RefusedCalls[call].Function,
                                              RefusedCalls[call].StandIn));
            Real[call] = Refusals.back()->Original;
        }
}

AccountAnswers::~AccountAnswers()
{
    // Swaps are undone in the reverse of their creation order.
    while (!Refusals.empty()) {
        delete Refusals.back();
        Refusals.pop_back();
    }
    Active = nullptr;
}

void AnswerAccountFromEnvironment()
{
    char account[64], record[MAX_PATH];

    // Unset means no answers. A value beginning "standard" gives ACCOUNT_STANDARD and anything
    // else ACCOUNT_LIMITED, and ",refused" anywhere withholds consent: "limited,refused" is a
    // limited account whose elevation is cancelled.
    if (!GetEnvironmentVariableA(ACCOUNT_ANSWERS_VARIABLE, account, sizeof account))
        return;
    if (GetEnvironmentVariableA(ELEVATION_RECORD_VARIABLE, record, sizeof record))
        RecordFile = record;
    std::string answers = account;
    // Never deleted, so it answers for the rest of the process.
    new AccountAnswers(answers.rfind("standard", 0) == 0 ? ACCOUNT_STANDARD : ACCOUNT_LIMITED,
                       answers.find(",refused") == std::string::npos);
}

std::vector<ElevationRequest> RecordedElevations(const std::string &recordFile)
{
    std::vector<ElevationRequest> requests;
    HANDLE file = CreateFileA(recordFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, 0, NULL);
    // A missing record file gives no requests.
    if (file == INVALID_HANDLE_VALUE)
        return requests;
    std::string text;
    char buffer[4096];
    DWORD read;
    while (ReadFile(file, buffer, sizeof buffer, &read, NULL) && read)
        text.append(buffer, read);
    CloseHandle(file);
    // Only lines ended by a newline are read. Each is split at its first three tabs, and the rest
    // of the line becomes the folder; "runas\tsetup.exe\t/S\tC:\" followed by a newline gives verb
    // runas, file setup.exe, parameters /S and folder C:\.
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = text.substr(at, end - at), fields[4];
        for (int i = 0, from = 0; i < 4; i++) {
            size_t tab = i < 3 ? line.find('\t', from) : line.size();
            fields[i] = line.substr(from, tab - from);
            from = (int)tab + 1;
        }
        requests.push_back({ fields[0], fields[1], fields[2], fields[3] });
    }
    return requests;
}
