// The file a /LOG= switch names is written only when it is the run's own:
// not through a link, not a file of other names, not a file of another
// account; the log then goes to a new file beside it, and the run goes on.
// Links and owners are answered at the platform-call boundary as Windows
// answers them: Wine makes no symbolic links and keeps no owners of files.
#include <gtest/gtest.h>
#include "common/log.h"
#include <sddl.h>
#include "support/bound_standins.h"
#include "support/fault.h"
#include "support/sandbox.h"

static const char Line[] = "Copied C:\\Apps\\Tessel.exe";
static const char Earlier[] = "2026-01-01 00:00:00 an earlier line\r\n";

// The lines of a log without their time stamps.
static std::vector<std::string> LinesOf(const std::string &text)
{
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at).substr(20));
    return lines;
}

static std::string Refused(const char *why, int number)
{
    return std::string("Not written to the log named, as ") + why + ": this run's log is that name and ."
           + std::to_string(number);
}

// A symbolic link as Windows opens it: as the link itself when asked to
// (FILE_FLAG_OPEN_REPARSE_POINT), else as the file it leads to.
static std::string LinkName, LinkItself, LinkTarget;
static HANDLE OpenedLinkItself;
static ImportSwap *CreateSwap;

static HANDLE WINAPI CreateAsWindows(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                     DWORD disposition, DWORD flags, HANDLE model)
{
    auto create = (decltype(&CreateFileA))CreateSwap->Original;
    if (lstrcmpiA(path, LinkName.c_str()) != 0)
        return create(path, access, share, security, disposition, flags, model);
    if (!(flags & FILE_FLAG_OPEN_REPARSE_POINT))
        return create(LinkTarget.c_str(), access, share, security, disposition, flags, model);
    return OpenedLinkItself = create(LinkItself.c_str(), access, share, security, disposition, flags, model);
}

static BOOL WINAPI InformationAsWindows(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information)
{
    BOOL read = GetFileInformationByHandle(file, information);
    if (read && file == OpenedLinkItself)
        information->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    return read;
}

// Every file owned by the SID of this descriptor, as Windows NT keeps it;
// none: the call fails with this error.
static const char *OwnerAnswer;
static DWORD OwnerError;

static BOOL WINAPI OwnerAsWindows(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR to, DWORD room, LPDWORD size)
{
    PSECURITY_DESCRIPTOR descriptor;
    ULONG length;
    if (!OwnerAnswer) {
        SetLastError(OwnerError);
        return FALSE;
    }
    ConvertStringSecurityDescriptorToSecurityDescriptorA(OwnerAnswer, SDDL_REVISION_1, &descriptor, &length);
    *size = length;
    if (room < length) {
        LocalFree(descriptor);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    CopyMemory(to, descriptor, length);
    LocalFree(descriptor);
    return TRUE;
}

class LogRefusal : public ::testing::Test {
protected:
    std::string Scratch, Log, Other;
    void SetUp() override
    {
        Scratch = MakeTestScratchDir();
        Log = Scratch + "\\setup.log";
        Other = Scratch + "\\someone's file.txt";
        WriteBytes(Other, "not a log\r\n");
    }
    void TearDown() override
    {
        CloseLog();
        DeleteTree(Scratch);
    }
};

// Each kind of file named, with the owner Windows would read of it: what is
// not the run's own stays as it was, byte for byte, and the run's lines go
// to the first new name beside it, after a line that says why; an earlier
// log of the administrators, SYSTEM or the run's own account is appended to.
TEST_F(LogRefusal, OnlyTheRunsOwnFileIsWritten)
{
    enum { PLAIN, HARD_LINK, SYMBOLIC_LINK };
    const struct {
        const char *Name;
        int Kind;
        const char *Owner;   // as SDDL; none: the call fails with OwnerError
        DWORD OwnerError;    // 0: the owner Wine reads, the run's own account
        const char *Refusal;
    } cases[] = {
        { "an earlier log of the run's own account", PLAIN, nullptr, 0, nullptr },
        { "an earlier log of the administrators", PLAIN, "O:BA", 0, nullptr },
        { "an earlier log of SYSTEM", PLAIN, "O:SY", 0, nullptr },
        { "a system that keeps no owners", PLAIN, nullptr, ERROR_CALL_NOT_IMPLEMENTED, nullptr },
        { "another user's file", PLAIN, "O:S-1-5-21-1004336348-1177238915-682003330-1001", 0,
          "its owner is not trusted" },
        { "a file the system protects",
          PLAIN, "O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", 0, "its owner is not trusted" },
        { "a file whose owner cannot be read", PLAIN, nullptr, ERROR_ACCESS_DENIED, "its owner is not trusted" },
        { "a hard link to another file", HARD_LINK, nullptr, 0, "it has other names" },
        { "a symbolic link to another file", SYMBOLIC_LINK, nullptr, 0, "it is a link" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        DeleteFileA(Log.c_str());
        DeleteFileA((Log + ".1").c_str());
        std::string itself = Scratch + "\\the link itself";
        WriteBytes(itself, "");
        if (c.Kind == HARD_LINK)
            ASSERT_TRUE(CreateHardLinkA(Log.c_str(), Other.c_str(), NULL));
        else if (c.Kind == PLAIN)
            WriteBytes(Log, Earlier);
        LinkName = c.Kind == SYMBOLIC_LINK ? Log : "";
        LinkItself = itself;
        LinkTarget = Other;
        OpenedLinkItself = NULL;
        OwnerAnswer = c.Owner;
        OwnerError = c.OwnerError;
        std::map<std::string, void *> answered = { { "GetFileInformationByHandle", (void *)InformationAsWindows } };
        if (c.Owner || c.OwnerError)
            answered["GetKernelObjectSecurity"] = (void *)OwnerAsWindows;
        {
            BoundStandIns bound(answered);
            ImportSwap create("kernel32.dll", "CreateFileA", (void *)CreateAsWindows);
            CreateSwap = &create;
            ASSERT_TRUE(OpenLog(Log.c_str()));
            LogLine("%s", Line);
            CloseLog();
        }

        EXPECT_EQ(ReadBytes(Other), "not a log\r\n");
        EXPECT_EQ(ReadBytes(itself), "");
        if (!c.Refusal) {
            ASSERT_EQ(ReadBytes(Log).rfind(Earlier, 0), 0u);
            EXPECT_EQ(LinesOf(ReadBytes(Log).substr(sizeof Earlier - 1)), std::vector<std::string>{ Line });
            EXPECT_FALSE(FileExists(Log + ".1"));
            continue;
        }
        EXPECT_EQ(ReadBytes(Log), c.Kind == PLAIN ? Earlier : c.Kind == HARD_LINK ? "not a log\r\n" : "");
        EXPECT_EQ(LinesOf(ReadBytes(Log + ".1")), (std::vector<std::string>{ Refused(c.Refusal, 1), Line }));
        DeleteFileA(itself.c_str());
    }
}

// Names beside it that are taken, by files or by more links, are passed
// over and left as they were; with every one taken the run has no log, and
// goes on all the same.
TEST_F(LogRefusal, NewNamesAlreadyTakenAreLeftAlone)
{
    ASSERT_TRUE(CreateHardLinkA(Log.c_str(), Other.c_str(), NULL));
    ASSERT_TRUE(CreateHardLinkA((Log + ".1").c_str(), Other.c_str(), NULL));
    WriteBytes(Log + ".2", "taken");
    ASSERT_TRUE(OpenLog(Log.c_str()));
    LogLine("%s", Line);
    CloseLog();
    EXPECT_EQ(ReadBytes(Other), "not a log\r\n");
    EXPECT_EQ(ReadBytes(Log + ".2"), "taken");
    EXPECT_EQ(LinesOf(ReadBytes(Log + ".3")), (std::vector<std::string>{ Refused("it has other names", 3), Line }));

    for (int number = 3; number <= 16; number++)
        WriteBytes(Log + "." + std::to_string(number), "taken");
    std::vector<std::string> before = FilesIn(Scratch);
    EXPECT_TRUE(OpenLog(Log.c_str())) << "no log is no reason to stop the run";
    LogLine("%s", Line);
    CloseLog();
    EXPECT_EQ(FilesIn(Scratch), before);
    EXPECT_EQ(ReadBytes(Other), "not a log\r\n");
    for (int number = 2; number <= 16; number++)
        EXPECT_EQ(ReadBytes(Log + "." + std::to_string(number)), "taken") << number;
}

// A name that only wide characters spell gets its number in wide characters
// too: the new log stands beside the one named, under its name.
TEST_F(LogRefusal, WideNameGetsItsNumberBesideIt)
{
    std::wstring log = WideText(Scratch) + L"\\\u0416\u0443\u0440\u043d\u0430\u043b.log";
    ASSERT_TRUE(CreateHardLinkW(log.c_str(), WideText(Other).c_str(), NULL));
    ASSERT_TRUE(OpenWideLog(log.c_str()));
    LogLine("%s", Line);
    CloseLog();
    EXPECT_EQ(ReadBytes(Other), "not a log\r\n");
    EXPECT_EQ(LinesOf(ReadWideBytes(log + L".1")), (std::vector<std::string>{ Refused("it has other names", 1), Line }));
}
