// Answers the token's questions and the elevation request as Windows would for an account without an administrator's rights.
#include "account_answers.h"
#include <shellapi.h>

static AccountAnswers *Active;
static std::string RecordFile;

typedef BOOL(WINAPI *TokenInformationCall)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD);
typedef BOOL(WINAPI *ShellExecuteCall)(SHELLEXECUTEINFOW *);

static std::string Utf8(const WCHAR *text)
{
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
    bool same = AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                         0, 0, &administrators)
                && EqualSid(sid, administrators);
    FreeSid(administrators);
    return same;
}

static BOOL WINAPI AnswerToken(HANDLE token, TOKEN_INFORMATION_CLASS part, LPVOID to, DWORD room, PDWORD size)
{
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
        TOKEN_GROUPS *groups = (TOKEN_GROUPS *)to;
        for (DWORD i = 0; i < groups->GroupCount; i++)
            if (IsAdministrators(groups->Groups[i].Sid))
                groups->Groups[i].Attributes = SE_GROUP_USE_FOR_DENY_ONLY;
    }
    return TRUE;
}

static void Record(const ElevationRequest &request)
{
    Active->Requests.push_back(request);
    if (RecordFile.empty())
        return;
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
    if (!Active->Grant) {
        SetLastError(ERROR_CANCELLED);
        return FALSE;
    }
    // The program started runs as the administrator who gave consent.
    SetEnvironmentVariableA(ACCOUNT_ANSWERS_VARIABLE, NULL);
    SHELLEXECUTEINFOW granted = *run;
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
    return ((FARPROC(WINAPI *)(HMODULE, LPCSTR))Active->Swap.Original)(module, name);
}

AccountAnswers::AccountAnswers(int account, bool grant)
    : Account(account), Grant(grant), Swap("kernel32.dll", "GetProcAddress", (void *)LookUp)
{
    Active = this;
}

AccountAnswers::~AccountAnswers()
{
    Active = nullptr;
}

void AnswerAccountFromEnvironment()
{
    char account[64], record[MAX_PATH];

    if (!GetEnvironmentVariableA(ACCOUNT_ANSWERS_VARIABLE, account, sizeof account))
        return;
    if (GetEnvironmentVariableA(ELEVATION_RECORD_VARIABLE, record, sizeof record))
        RecordFile = record;
    std::string answers = account;
    new AccountAnswers(answers.rfind("standard", 0) == 0 ? ACCOUNT_STANDARD : ACCOUNT_LIMITED,
                       answers.find(",refused") == std::string::npos);
}

std::vector<ElevationRequest> RecordedElevations(const std::string &recordFile)
{
    std::vector<ElevationRequest> requests;
    HANDLE file = CreateFileA(recordFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return requests;
    std::string text;
    char buffer[4096];
    DWORD read;
    while (ReadFile(file, buffer, sizeof buffer, &read, NULL) && read)
        text.append(buffer, read);
    CloseHandle(file);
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
