// Names another account has taken before a quiet run of either program: the
// log's, by a link to a file of its own; the run mark's, by an object of its
// own. Neither is written to or taken for a run, and the run does its work.
#include "support/uninstall_run.h"
#include "support/installation.h"
#include "support/sandbox.h"
#include "support/unattended.h"
#include "common/messages.h"
#include "common/product.h"
#include "setup/state.h"
#include <functional>
#include <sddl.h>

// Another account, as a domain names its users.
static const char OtherUser[] = "S-1-5-21-1004336348-1177238915-682003330-1001";

class TakenNames : public UninstallGuiTest {
protected:
    std::string SetupCommand(const std::string &arguments)
    {
        return "\"" SETUP_MEDIA_DIR "\\Setup.exe\" " + arguments;
    }
    std::string UninstallCommand(const std::string &arguments)
    {
        return "\"" + Folder + "\\Uninstal.exe\" " + arguments;
    }
};

// A log named by a hard link to another account's file, and the first new
// name beside it taken by one too: both programs leave that file as it was,
// byte for byte, write their lines to a new name after one that says why,
// and end as they would have.
TEST_F(TakenNames, LogNamedByAHardLinkLeavesTheFileItLeadsTo)
{
    std::string other = Scratch + "\\someone's file.txt", log = Scratch + "\\deploy.log";
    WriteBytes(other, "not a log\r\n");
    ASSERT_TRUE(CreateHardLinkA(log.c_str(), other.c_str(), NULL));
    ASSERT_TRUE(CreateHardLinkA((log + ".1").c_str(), other.c_str(), NULL));
    const struct {
        const char *Name;
        std::string Command, Title;
        int Code;
    } runs[] = {
        { "a setup that fails", SetupCommand("/S /LOG=" + log + " /D=1:\\Tool"), SetupTitle, IDS_BAD_DRIVE },
        { "a setup", SetupCommand("/S /LOG=" + log + " /D=" + Folder), SetupTitle, 0 },
        { "the uninstaller", UninstallCommand("/S /LOG=" + log), UninstallTitle, 0 },
    };
    int number = 2;
    for (const auto &run : runs) {
        SCOPED_TRACE(run.Name);
        Run = StartProgram(run.Command);
        EXPECT_EQ(Finish(Run), run.Code);
        EXPECT_EQ(ReadBytes(other), "not a log\r\n");
        // Each run's log is new: the one before it is not the run's to write to either.
        std::vector<std::string> lines = LogLines(log + "." + std::to_string(number));
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "Not written to the log named, as it has other names: this run's log is that name and ."
                                + std::to_string(number));
        EXPECT_EQ(lines[1], run.Title + ": " + run.Command);
        EXPECT_EQ(lines.back(), "Exit code " + std::to_string(run.Code));
        number++;
    }
    ExpectProductGone();
}

static HANDLE MutexOf(const char *descriptor)
{
    PSECURITY_DESCRIPTOR security;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(descriptor, SDDL_REVISION_1, &security, NULL))
        return NULL;
    SECURITY_ATTRIBUTES attributes = { sizeof attributes, security, FALSE };
    HANDLE mutex = CreateMutexA(&attributes, FALSE, RunMark);
    LocalFree(security);
    return mutex;
}

// An object of the run mark's public name that another account made, of
// whatever kind, neither stops a quiet setup or uninstaller nor is taken for
// a run: each says so in its log and does its work. While a setup shows its
// pages, a second setup and the uninstaller are still turned away.
TEST_F(TakenNames, RunMarkTakenByAnotherAccountStopsNoRun)
{
    const std::string open = std::string("O:") + OtherUser + "D:(A;;GA;;;WD)", closed = std::string("O:") + OtherUser + "D:P";
    const struct {
        const char *Name;
        std::function<HANDLE()> Take;
    } squatters[] = {
        { "an event", [] { return CreateEventA(NULL, TRUE, FALSE, RunMark); } },
        { "another account's mutex, open to all", [&] { return MutexOf(open.c_str()); } },
        { "another account's mutex, closed to all", [&] { return MutexOf(closed.c_str()); } },
    };
    const std::string squatted = std::string(RunMark) + " is held by another program's object: not taken for a run";
    for (const auto &squatter : squatters) {
        SCOPED_TRACE(squatter.Name);
        HANDLE taken = squatter.Take();
        ASSERT_NE(taken, (HANDLE)NULL);
        ASSERT_NE(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS) << "a run mark was left behind";
        std::string log = Scratch + "\\deploy.log", other = Scratch + "\\Other";
        DeleteFileA(log.c_str());

        Run = StartProgram(SetupCommand("/S /LOG=" + log + " /D=" + Folder));
        EXPECT_EQ(WaitForExit(Run), 0);
        ExpectShippedFiles(Folder);
        Run = StartProgram(UninstallCommand("/S /LOG=" + log));
        EXPECT_EQ(Finish(Run), 0);
        ExpectProductGone();
        std::vector<std::string> lines = LogLines(log);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), squatted), 2) << ReadBytes(log);

        ASSERT_TRUE(InstallInProcess(Folder, VER_PLATFORM_WIN32_NT, 6, SHORTCUT_NONE));
        Run = StartSetup(SETUP_MEDIA_DIR);
        ASSERT_NE(WaitForPage(Run, IDD_WELCOME), (HWND)NULL);
        SetupRun second = StartProgram(SetupCommand("/S /D=" + other));
        EXPECT_EQ(WaitForExit(second), IDS_ALREADY_RUNNING);
        SetupRun uninstall = StartUninstall(Folder, "/S");
        EXPECT_EQ(WaitForExit(uninstall), IDS_ALREADY_RUNNING);
        StopSetup(Run);
        ExpectShippedFiles(Folder);
        EXPECT_FALSE(DirExists(other));
        ResetMachine();
        DeleteTree(Folder);
        CloseHandle(taken);
    }
}
