// Answers GetFileSecurityA as Windows would, for paths the test names.
#include "access_answers.h"
#include <sddl.h>

static AccessAnswers *Active;

// Converts the SDDL text with the system call and copies out the size bytes it reports, then frees
// the system's buffer. Text that does not convert gives an empty string rather than a failure.
std::string DescriptorBytes(const char *sddl)
{
    PSECURITY_DESCRIPTOR absolute = nullptr;
    ULONG size = 0;
    std::string bytes;

    if (ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &absolute, &size)) {
        bytes.assign((const char *)absolute, size);
        LocalFree(absolute);
    }
    return bytes;
}

std::string PrivateDescriptorBytes()
{
    return DescriptorBytes("O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
}

std::string UserOwnedDescriptorBytes()
{
    return DescriptorBytes("O:S-1-5-21-1-2-3-1001D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;S-1-5-21-1-2-3-1001)");
}

// Lower-cases in place with the ANSI call, so keys stored in ByPath and the paths looked up in it
// compare without regard to case.
static std::string Lower(std::string text)
{
    CharLowerBuffA(&text[0], (DWORD)text.size());
    return text;
}

static BOOL WINAPI AnswerFileSecurity(LPCSTR path, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR to, DWORD room, LPDWORD size)
{
    Active->Asked.push_back(path);
    auto found = Active->ByPath.find(Lower(path));
    const std::string &answer = found != Active->ByPath.end() ? found->second : Active->Default;
    // Runs after the path is recorded, so Asked also holds paths that do not exist. Those fail
    // with whatever error GetFileAttributesA left.
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return FALSE;   // the platform's own error
    *size = (DWORD)answer.size();
    // The size is set before room is checked, so callers can use the usual two calls. For a
    // 60-byte answer, a first call with room 0 gets FALSE, size 60 and ERROR_INSUFFICIENT_BUFFER,
    // and a second call with room 60 gets the bytes.
    if (room < answer.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    CopyMemory(to, answer.data(), answer.size());
    return TRUE;
}

static BOOL WINAPI RecordFileSecurity(LPCSTR path, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR descriptor)
{
    // Keeps the path, the parts being set and a copy of the descriptor's bytes, sized by
    // GetSecurityDescriptorLength. Nothing on disk changes, and success is always reported.
    Active->Set.push_back({ path, what, std::string((const char *)descriptor, GetSecurityDescriptorLength(descriptor)) });
    return TRUE;
}

// Both calls are bound at run time: their lookup is answered.
static FARPROC WINAPI LookUp(HMODULE module, LPCSTR name)
{
    // A name whose high word is zero is an ordinal, not a string, so lstrcmpA only sees real
    // names. Every other lookup goes on to the saved GetProcAddress.
    if (HIWORD((ULONG_PTR)name) && lstrcmpA(name, "GetFileSecurityA") == 0)
        return (FARPROC)(void *)AnswerFileSecurity;
    if (HIWORD((ULONG_PTR)name) && lstrcmpA(name, "SetFileSecurityA") == 0)
        return (FARPROC)(void *)RecordFileSecurity;
    return ((FARPROC(WINAPI *)(HMODULE, LPCSTR))Active->Swap.Original)(module, name);
}

// Swap puts LookUp in place of kernel32's GetProcAddress for the lifetime of this object.
AccessAnswers::AccessAnswers(const std::string &defaultAnswer)
    : Default(defaultAnswer), Swap("kernel32.dll", "GetProcAddress", (void *)LookUp)
{
    Active = this;
}

AccessAnswers::~AccessAnswers()
{
    Active = nullptr;
}

void AnswerAccessFromEnvironment()
{
    char value[4096];
    // Returns zero when the variable is unset, and the needed size (at least the buffer's) when
    // the value is too long. Either case leaves answers off.
    DWORD length = GetEnvironmentVariableA(ACCESS_ANSWERS_VARIABLE, value, sizeof value);

    if (length == 0 || length >= sizeof value)
        return;
    // Never deleted, so it answers for the rest of the process. Paths not listed read back as
    // private.
    AccessAnswers *answers = new AccessAnswers(PrivateDescriptorBytes());
    std::string list(value);
    // Parsing starts at the first ';', so the word before it is skipped. Each later segment is a
    // path: "private;C:\A;;c:\b" gives the keys "c:\a" and "c:\b", and the empty segment is
    // skipped.
    for (size_t at = list.find(';'); at != std::string::npos;) {
        size_t end = list.find(';', at + 1);
        std::string path = list.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        if (!path.empty())
            answers->ByPath[Lower(path)] = UserOwnedDescriptorBytes();
        at = end;
    }
}

// A descriptor's owner and list as text, "" for none.
std::string DescriptorSddl(const void *descriptor, SECURITY_INFORMATION what)
{
    LPSTR text = nullptr;
    std::string sddl;
    // Returns "" for a null descriptor or one that does not convert.
    if (descriptor && ConvertSecurityDescriptorToStringSecurityDescriptorA((PSECURITY_DESCRIPTOR)descriptor, SDDL_REVISION_1, what, &text, nullptr)) {
        sddl = text;
        LocalFree(text);
    }
    return sddl;
}

// The same text as the system writes it back, whatever form it was given in.
std::string NormalSddl(const char *sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::string normal;
    // A round trip through the binary form, so two spellings of the same descriptor compare equal
    // as strings. Only owner and list are kept, the default of DescriptorSddl.
    if (ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr)) {
        normal = DescriptorSddl(descriptor);
        LocalFree(descriptor);
    }
    return normal;
}
