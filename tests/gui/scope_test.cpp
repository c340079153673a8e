// For whom Setup.exe installs: all users for an administrator, the user
// alone, without a password asked for, for an account without an
// administrator's rights; /CURRENTUSER and /ALLUSERS, the elevation asked
// for and given or refused; what each scope writes, with nothing of the
// other's touched; one installation per machine; the removal of each; and
// Windows before 2000, which has all users alone. The account and the
// elevation are answered as Windows answers them (support/account_answers.h):
// under Wine every process is an administrator.
#include "support/gui.h"
#include "support/unattended.h"
#include "support/uninstall_run.h"
#include "support/account_answers.h"
#include "support/machine_snapshot.h"
#include "common/messages.h"
#include "resources/resource.h"
#include <shlobj.h>

static int OtherScope(int scope)
{
    return scope == FOR_ALL_USERS ? FOR_CURRENT_USER : FOR_ALL_USERS;
}

static int MenuOf(int scope)
{
    return scope == FOR_ALL_USERS ? CSIDL_COMMON_STARTMENU : CSIDL_STARTMENU;
}

// The items of a snapshot that belong to a scope: its registry entries,
// its default folder and its Start Menu. The user's own defaults below the
// maker's user key are written for either scope: only the version key there
// is the user's installation's.
static std::map<std::string, std::string> ItemsOf(const MachineSnapshot &snapshot, int scope)
{
    const std::string menu = StartMenuFolder(MenuOf(scope)), folder = DefaultInstallFolder(scope);
    const std::string root = scope == FOR_ALL_USERS ? "HKLM\\" : "HKCU\\", defaults = std::string("HKCU\\") + UserMakerKey;
    std::map<std::string, std::string> items;
    for (const auto &item : snapshot.Items) {
        std::string name = item.first.substr(item.first.find(' ') + 1);
        bool ofDefaults = name.rfind(defaults, 0) == 0 && name.find("\\1.26") == std::string::npos;
        if ((name.rfind(root, 0) == 0 && !ofDefaults) || name.rfind(menu, 0) == 0 || name.rfind(folder, 0) == 0)
            items.insert(item);
    }
    return items;
}

class Scope : public FolderGuiTest {
protected:
    std::string Media, Requests;
    void SetUp() override
    {
        FolderGuiTest::SetUp();
        Media = Stage("scope setup");
        ASSERT_TRUE(CopyFileA(FAULT_SETUP, (Media + "\\Setup.exe").c_str(), FALSE));
        Requests = MakeScratchDir("scope elevations") + "\\requests.txt";
        SetEnvironmentVariableA(ELEVATION_RECORD_VARIABLE, Requests.c_str());
    }
    void TearDown() override
    {
        SetEnvironmentVariableA(ACCOUNT_ANSWERS_VARIABLE, NULL);
        SetEnvironmentVariableA(ELEVATION_RECORD_VARIABLE, NULL);
        DeleteTree(Requests.substr(0, Requests.rfind('\\')));
        FolderGuiTest::TearDown();
        DeleteTree(DefaultInstallFolder(FOR_ALL_USERS));
        DeleteTree(DefaultInstallFolder(FOR_CURRENT_USER));
    }
    // "standard" or "limited", with ",refused" for an elevation refused;
    // "" for Wine's own administrator.
    static void AsAccount(const char *account)
    {
        SetEnvironmentVariableA(ACCOUNT_ANSWERS_VARIABLE, *account ? account : NULL);
    }
    std::string Command(const std::string &arguments)
    {
        return "\"" + Media + "\\Setup.exe\" " + Expand(arguments.c_str(), Scratch);
    }
    std::vector<ElevationRequest> Elevations()
    {
        std::vector<ElevationRequest> requests = RecordedElevations(Requests);
        DeleteFileA(Requests.c_str());
        return requests;
    }
    MachineSnapshot Snapshot()
    {
        return TakeSnapshot({ DefaultInstallFolder(FOR_ALL_USERS), DefaultInstallFolder(FOR_CURRENT_USER) });
    }
    // The whole installation for the scope's users in the folder: every
    // file, key and value, the shortcut in that scope's Start Menu and none
    // in the other's; and the other scope as it was before.
    static void ExpectInstalledFor(int scope, const std::string &folder, const MachineSnapshot &before)
    {
        ExpectShippedFiles(folder);
        ExpectInstalledRegistry(folder, scope);
        ShortcutInfo shortcut = ReadShortcut(MenuOf(scope));
        EXPECT_TRUE(shortcut.Found);
        EXPECT_EQ(shortcut.Target, folder + "\\Tessel.exe");
        EXPECT_FALSE(ReadShortcut(MenuOf(OtherScope(scope))).Found);
        MachineSnapshot after = TakeSnapshot({ DefaultInstallFolder(OtherScope(scope)) });
        EXPECT_EQ(ItemsOf(after, OtherScope(scope)), ItemsOf(before, OtherScope(scope)));
    }
};

// Each account with each scope switch, without pages: for whom it
// installs, and whether Windows was asked for an administrator's rights. A
// request starts this very file with the whole command line in the folder
// it was started in, and its exit code is the run's; the run that asked
// shows no window, and the log names both runs.
TEST_F(Scope, EachAccountInstallsForWhomItShould)
{
    enum { REFUSED = -1 };
    const struct {
        const char *Account, *Arguments;
        int Scope;   // REFUSED: nothing changes
        bool Asks;
    } cases[] = {
        { "standard", "/S /LOG=setup.log", FOR_CURRENT_USER, false },
        { "", "/S /CURRENTUSER", FOR_CURRENT_USER, false },
        { "limited", "/S /currentuser", FOR_CURRENT_USER, false },
        { "", "/S", FOR_ALL_USERS, false },
        { "", "/S /ALLUSERS", FOR_ALL_USERS, false },
        { "limited", "/S /LOG=setup.log", FOR_ALL_USERS, true },
        // The backdrop and progress are the elevated copy's alone.
        { "limited", "/P", FOR_ALL_USERS, true },
        { "standard", "/S /ALLUSERS /LOG=setup.log", FOR_ALL_USERS, true },
        { "standard", "/S /SHORTCUT=all", FOR_ALL_USERS, true },
        { "standard,refused", "/S /ALLUSERS /LOG=setup.log", REFUSED, true },
        { "limited,refused", "/S", REFUSED, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Account) + " " + c.Arguments);
        ResetMachine();
        DeleteFileA((Scratch + "\\setup.log").c_str());
        MachineSnapshot before = Snapshot();
        AsAccount(c.Account);
        WatchedRun run = RunWatched(Command(c.Arguments), Scratch);
        EXPECT_EQ(run.ExitCode, c.Scope == REFUSED ? (int)IDS_ELEVATION_REFUSED : 0);
        EXPECT_EQ(run.Windows, std::vector<std::string>{});
        std::vector<ElevationRequest> requests = Elevations();
        ASSERT_EQ(requests.size(), c.Asks ? 1u : 0u);
        if (c.Asks) {
            EXPECT_EQ(requests[0].Verb, "runas");
            EXPECT_EQ(requests[0].File, Media + "\\Setup.exe");
            EXPECT_EQ(requests[0].Parameters, c.Arguments);
            EXPECT_EQ(requests[0].Folder, Scratch);
        }
        if (c.Scope == REFUSED) {
            EXPECT_EQ(SnapshotDifference(before, Snapshot()), "");
        } else {
            ExpectInstalledFor(c.Scope, DefaultInstallFolder(c.Scope), before);
        }
        if (std::string(c.Arguments).find("/LOG") == std::string::npos)
            continue;
        std::vector<std::string> log = LogLines(Scratch + "\\setup.log");
        EXPECT_EQ(HasLine(log, "Asking for an administrator's rights to install for all users"), c.Asks);
        if (c.Scope == REFUSED) {
            EXPECT_TRUE(HasLine(log, "Not given: error " + std::to_string(ERROR_CANCELLED)));
            EXPECT_TRUE(HasLine(log, "Exit code 229"));
            continue;
        }
        EXPECT_TRUE(HasLine(log, std::string("For ") + ScopeNames[c.Scope]));
        EXPECT_TRUE(HasLine(log, "Installed."));
        EXPECT_EQ(HasLine(log, "The run with an administrator's rights ended with 0"), c.Asks);
    }
}

// A user with the pages: the user's own programs folder is proposed, the
// shortcut for all users cannot be chosen, and no password is asked for.
TEST_F(Scope, AUserWithPagesIsOfferedOnlyWhatIsTheirs)
{
    MachineSnapshot before = Snapshot();
    AsAccount("standard");
    Run = StartSetup(Media);
    HWND directory = WalkToDirectoryPage(Run);
    ASSERT_NE(directory, (HWND)NULL);
    EXPECT_EQ(ControlText(directory, IDC_INSTALL_DIR), DefaultInstallFolder(FOR_CURRENT_USER));
    EXPECT_FALSE(ControlEnabled(directory, IDC_SHORTCUT_ALL));
    EXPECT_TRUE(ButtonChecked(directory, IDC_SHORTCUT_USER));
    Click(directory, IDOK);
    EXPECT_EQ(FinishRun(Run), 1);
    EXPECT_EQ(Elevations().size(), 0u);
    ExpectInstalledFor(FOR_CURRENT_USER, DefaultInstallFolder(FOR_CURRENT_USER), before);
}

// An administrator before elevation, with no switch: one consent prompt,
// then the same pages as ever, shown by the elevated copy alone, whose
// backdrop is the only one; the run that asked shows nothing and ends as
// the copy does.
TEST_F(Scope, AnAdministratorWithPagesMeetsThemInTheElevatedCopy)
{
    MachineSnapshot before = Snapshot();
    AsAccount("limited");
    Run = StartSetup(Media);
    HWND backdrop = NULL;
    ASSERT_TRUE(WaitFor([&] { return (backdrop = FindTitled(SetupTitleText, "SetupClass")) != NULL; }));
    SetupRun copy = {};
    copy.Process.dwThreadId = GetWindowThreadProcessId(backdrop, &copy.Process.dwProcessId);
    copy.Process.hProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE,
                                        copy.Process.dwProcessId);
    copy.Started = copy.Process.hProcess != NULL;
    EXPECT_NE(copy.Process.dwProcessId, Run.Process.dwProcessId);
    ASSERT_TRUE(ClickThroughPages(copy, DefaultInstallFolder(), IDC_SHORTCUT_ALL));
    EXPECT_EQ(WindowsOf(Run), std::vector<HWND>{});
    EXPECT_EQ(FinishRun(copy), 1);
    EXPECT_EQ(WaitForExit(Run), 1);
    EXPECT_EQ(Elevations().size(), 1u);
    ExpectInstalledFor(FOR_ALL_USERS, DefaultInstallFolder(), before);
}

// One installation per machine: with the other scope's installation there,
// a run ends before it changes anything, naming that one's scope and folder.
TEST_F(Scope, TheOtherScopesInstallationStaysAndIsNamed)
{
    const struct {
        const char *FirstAccount, *FirstArguments, *Account, *Arguments, *Named;
        int Installed;
    } cases[] = {
        { "", "/S", "standard", "/S /LOG=setup.log", "for all users in ", FOR_ALL_USERS },
        { "", "/S /CURRENTUSER", "", "/S /ALLUSERS /LOG=setup.log", "for the current user in ", FOR_CURRENT_USER },
        { "standard", "/S", "", "/S /LOG=setup.log", "for the current user in ", FOR_CURRENT_USER },
        // Told by the elevated copy, whose exit code is the run's.
        { "", "/S /CURRENTUSER", "limited", "/S /LOG=setup.log", "for the current user in ", FOR_CURRENT_USER },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Account) + " " + c.Arguments);
        ResetMachine();
        DeleteFileA((Scratch + "\\setup.log").c_str());
        AsAccount(c.FirstAccount);
        ASSERT_EQ(RunWatched(Command(c.FirstArguments)).ExitCode, 0);
        std::string installed = DefaultInstallFolder(c.Installed);
        MachineSnapshot before = Snapshot();
        AsAccount(c.Account);
        EXPECT_EQ(RunWatched(Command(c.Arguments), Scratch).ExitCode, (int)IDS_OTHER_SCOPE);
        EXPECT_EQ(SnapshotDifference(before, Snapshot()), "");
        EXPECT_TRUE(HasLine(LogLines(Scratch + "\\setup.log"), "Exit code 230"));
        std::string log = ReadBytes(Scratch + "\\setup.log");
        EXPECT_NE(log.find(std::string(c.Named) + installed + "."), std::string::npos) << log;
    }
}

// With the pages, the other scope's installation and a refused elevation
// are each told in a box before any page, and the run ends with 1.
TEST_F(Scope, WithPagesWhatEndsTheRunIsToldInABox)
{
    const struct {
        const char *FirstArguments, *Account;
        UINT Message;
        std::string Named;
    } cases[] = {
        { "/S", "standard", IDS_OTHER_SCOPE, "for all users in " + DefaultInstallFolder() },
        { "", "limited,refused", IDS_ELEVATION_REFUSED, "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Account);
        ResetMachine();
        AsAccount("");
        if (*c.FirstArguments)
            ASSERT_EQ(RunWatched(Command(c.FirstArguments)).ExitCode, 0);
        MachineSnapshot before = Snapshot();
        AsAccount(c.Account);
        Run = StartSetup(Media);
        MessageBoxSeen box = WaitForMessageBox(Run);
        ASSERT_NE(box.Window, (HWND)NULL);
        EXPECT_EQ(box.Text, ExpectedReport(c.Message, c.Named));
        EXPECT_EQ(FindPage(Run, IDD_WELCOME), (HWND)NULL);
        Answer(box, IDOK);
        EXPECT_EQ(WaitForExit(Run), 1);
        EXPECT_EQ(SnapshotDifference(before, Snapshot()), "");
    }
}

// Before Windows 2000 there is one installation, for all users: asked for
// the current user alone, the run ends with a message of its own, and an
// account's rights are never asked: on Windows NT 4.0 an administrator
// installs as ever, and a user meets the folder Windows refuses, as ever.
TEST_F(Scope, BeforeWindows2000ThereIsOnlyAllUsers)
{
    const struct {
        const char *Windows, *Account, *Arguments;
        int Exit;
    } cases[] = {
        { "win98", "", "/S /CURRENTUSER", IDS_NO_USER_SCOPE },
        { "nt40", "standard", "/S /CURRENTUSER", IDS_NO_USER_SCOPE },
        { "nt40", "", "/S", 0 },
        { "nt40", "standard", "/S", IDS_NO_CREATE_DIR },
        { "win2k", "", "/S /CURRENTUSER", 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Windows) + " " + c.Arguments);
        ResetMachine();
        SetReportedVersion(c.Windows);
        MachineSnapshot before = Snapshot();
        AsAccount(c.Account);
        EXPECT_EQ(RunWatched(Command(c.Arguments)).ExitCode, c.Exit);
        EXPECT_EQ(Elevations().size(), 0u);
        if (c.Exit) {
            EXPECT_EQ(SnapshotDifference(before, Snapshot()), "");
            continue;
        }
        int scope = std::string(c.Windows) == "win2k" ? FOR_CURRENT_USER : FOR_ALL_USERS;
        ExpectShippedFiles(DefaultInstallFolder(scope));
        ExpectInstalledRegistry(DefaultInstallFolder(scope), scope);
        DeleteTree(DefaultInstallFolder(scope));
    }
    SetReportedVersion("");
}

// The uninstaller removes a user's own installation without elevation,
// leaving nothing of it; an installation for all users, removed by a user,
// asks for an administrator's rights, and stays whole when they are refused.
TEST_F(Scope, EachInstallationIsRemovedByWhomItMayBe)
{
    const struct {
        const char *Account, *Arguments, *Remover;
        int Scope, Exit;
        bool Asks;
    } cases[] = {
        { "standard", "/S", "standard", FOR_CURRENT_USER, 0, false },
        { "", "/S /CURRENTUSER", "", FOR_CURRENT_USER, 0, false },
        { "", "/S", "standard", FOR_ALL_USERS, 0, true },
        { "", "/S", "limited,refused", FOR_ALL_USERS, IDS_ELEVATION_REFUSED, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Arguments) + ", removed by " + c.Remover);
        ResetMachine();
        MachineSnapshot clean = Snapshot();
        AsAccount(c.Account);
        ASSERT_EQ(RunWatched(Command(c.Arguments)).ExitCode, 0);
        Elevations();
        std::string folder = DefaultInstallFolder(c.Scope), uninstaller = folder + "\\Uninstal.exe";
        ASSERT_TRUE(CopyFileA(FAULT_UNINSTALL, uninstaller.c_str(), FALSE));
        MachineSnapshot installed = Snapshot();
        AsAccount(c.Remover);
        EXPECT_EQ(RunWatched("\"" + uninstaller + "\" /S").ExitCode, c.Exit);
        std::vector<ElevationRequest> requests = Elevations();
        ASSERT_EQ(requests.size(), c.Asks ? 1u : 0u);
        if (c.Asks) {
            EXPECT_EQ(requests[0].Verb, "runas");
            EXPECT_EQ(requests[0].File, uninstaller);
            EXPECT_EQ(requests[0].Parameters, "/S");
        }
        EXPECT_TRUE(WaitForTempCopies());
        if (c.Exit) {
            EXPECT_EQ(SnapshotDifference(installed, Snapshot()), "");
            continue;
        }
        EXPECT_FALSE(DirExists(folder));
        ExpectNoRegistry();
        EXPECT_EQ(SnapshotDifference(clean, Snapshot()), "");
    }
}
