// The install folder as safe as the Program Files folder: made with that
// list, an open folder secured only when it holds an earlier installation
// (and its list put back by an undo), and no link on the way to what the run
// changes. Wine keeps no access lists and makes no links, so both are
// answered and recorded at the platform-call boundary.
#include <gtest/gtest.h>
#include <set>
#include "install/install.h"
#include "common/journal.h"
#include "install/journalwriter.h"
#include "support/access_answers.h"
#include "support/account_answers.h"
#include "common/access.h"
#include "support/installation.h"
#include "support/messages.h"
#include "support/sandbox.h"
#include "support/setupstate.h"
#include <sddl.h>

// The list is in SDDL: protected (P), with entries inherited by files and subfolders (OICI), full
// access (FA) for SY and BA, and a narrower mask for BU. Comparisons pass both sides through
// NormalSddl.
static const char ProgramFilesList[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// One entry for each folder creation the hooks see: its descriptor in SDDL, or "(none)" when no
// security attributes were passed. Cleared before each case.
static std::vector<std::string> MadeWith;
// Lets the static hook reach the real CreateDirectoryA. It is set after each swap is made and
// holds only while that swap lives.
static ImportSwap *CreateSwap;
// Records and then forwards to the saved original, so the folder is really made and the DirExists
// check that follows holds.
static BOOL WINAPI RecordCreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES security)
{
    MadeWith.push_back(security ? DescriptorSddl(security->lpSecurityDescriptor) : "(none)");
    return ((BOOL(WINAPI *)(LPCSTR, LPSECURITY_ATTRIBUTES))CreateSwap->Original)(path, security);
}
// Forwards by calling CreateDirectoryW by name rather than through a saved original, as the narrow
// hook does.
static BOOL WINAPI RecordCreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security)
{
    MadeWith.push_back(security ? DescriptorSddl(security->lpSecurityDescriptor) : "(none)");
    return CreateDirectoryW(path, security);
}

class FolderAccess : public StepTest {};

TEST_F(FolderAccess, MadeFoldersGetTheListOfProgramFiles)
{
    const struct {
        const char *Name;
        DWORD Platform;
        bool Wide;
        int Scope;
        std::string Expected;
    } cases[] = {
        { "typed, Windows NT", VER_PLATFORM_WIN32_NT, false, FOR_ALL_USERS, NormalSddl(ProgramFilesList) },
        { "given in wide characters, Windows NT", VER_PLATFORM_WIN32_NT, true, FOR_ALL_USERS,
          NormalSddl(ProgramFilesList) },
        { "typed, Windows 95", VER_PLATFORM_WIN32_WINDOWS, false, FOR_ALL_USERS, "(none)" },
        // The user's own, as the profile it is made in: the user keeps changing it.
        { "typed, for the current user alone", VER_PLATFORM_WIN32_NT, false, FOR_CURRENT_USER, "(none)" },
        { "given in wide characters, for the current user alone", VER_PLATFORM_WIN32_NT, true, FOR_CURRENT_USER,
          "(none)" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::string folder = Scratch + "\\Made";
        // In the wide cases the typed folder is left empty, so the path reaches the step only
        // through GivenWideFolder. Major version 6 stands with NT and 4 with Windows 95.
        PrepareInstallState(c.Wide ? "" : folder, c.Platform, c.Platform == VER_PLATFORM_WIN32_NT ? 6 : 4, 0);
        SetupState.Scope = (BYTE)c.Scope;
        MadeWith.clear();
        // Every access query reads a user-owned descriptor here. Answers.Set is checked empty
        // below, so making a folder must never set a list afterwards.
        AccessAnswers answers(UserOwnedDescriptorBytes());
        ImportSwap create("kernel32.dll", "CreateDirectoryA", (void *)RecordCreateDirectory);
        CreateSwap = &create;
        UINT result;
        if (c.Wide) {
            // The length of -1 converts up to and including the terminator; INSTALL_DIR_CHARS
            // bounds the buffer.
            MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, SetupState.GivenWideFolder, INSTALL_DIR_CHARS);
            ProcedureSwap made("CreateDirectoryW", (void *)RecordCreateDirectoryW);
            // The wide path goes through TakeProposedChoices, whose folder creation the
            // ProcedureSwap records through RecordCreateDirectoryW.
            result = TakeProposedChoices();
        } else {
            result = PrepareInstallDir();
        }
        EXPECT_EQ(result, 0u);
        EXPECT_TRUE(DirExists(folder));
        // Exactly one creation per case: the folder is made once, either with the Program Files
        // list or with no attributes.
        EXPECT_EQ(MadeWith, std::vector<std::string>{ c.Expected });
        // A folder the run made is its own: it reads open only under Wine.
        EXPECT_EQ(SetupState.FolderMade, 1);
        EXPECT_EQ(SetupState.FolderOpen, 0);
        EXPECT_TRUE(answers.Set.empty());
        // The step may leave the made folder current, and Windows will not remove a folder that is
        // current, so the earlier folder is restored first.
        SetCurrentDirectoryA(Before.c_str());
        ASSERT_TRUE(RemoveDirectoryA(folder.c_str()));
    }
}

// What an existing folder holds, and who may change it: taken as it is,
// taken to be secured, or refused with nothing changed.
TEST_F(FolderAccess, AnOpenFolderIsTakenOnlyWhenItHoldsNothingButAnEarlierInstallation)
{
    // TAKEN means used as it is, SECURED means FolderOpen is set so the folder is secured later,
    // and REFUSED means IDS_OPEN_FOLDER is returned.
    enum { TAKEN, SECURED, REFUSED };
    const struct {
        const char *Name;
        std::vector<std::string> Files;   // a name ending in '\' is a folder
        bool Open;
        DWORD Platform;
        int Outcome;
    } cases[] = {
        { "open and empty", {}, true, VER_PLATFORM_WIN32_NT, SECURED },
        { "open, an earlier installation", { "Tessel.exe", "Readme.txt", "Log.txt", "Tessel.exe.~bc", "Mine.TSL" },
          true, VER_PLATFORM_WIN32_NT, SECURED },
        { "open, a foreign file too", { "Tessel.exe", "tool.dll" }, true, VER_PLATFORM_WIN32_NT, REFUSED },
        { "open, a folder too", { "Tessel.exe", "Sub\\" }, true, VER_PLATFORM_WIN32_NT, REFUSED },
        { "open, a folder of a product file's name", { "Tessel.hlp\\" }, true, VER_PLATFORM_WIN32_NT, REFUSED },
        { "open, another file's aside name", { "tool.dll.~bc" }, true, VER_PLATFORM_WIN32_NT, REFUSED },
        { "open, a name that only starts like settings", { "Mine.tsl.bak" }, true, VER_PLATFORM_WIN32_NT, REFUSED },
        { "private, foreign files", { "tool.dll", "Sub\\" }, false, VER_PLATFORM_WIN32_NT, TAKEN },
        { "Windows 95, foreign files", { "tool.dll" }, true, VER_PLATFORM_WIN32_WINDOWS, TAKEN },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::string folder = Scratch + "\\Existing";
        CreateDirectoryA(folder.c_str(), NULL);
        for (const std::string &file : c.Files) {
            // A trailing backslash marks an entry that is made as a subfolder instead of a file.
            if (file.back() == '\\')
                CreateDirectoryA((folder + "\\" + file).c_str(), NULL);
            else
                WriteBytes(folder + "\\" + file, "theirs");
        }
        PrepareInstallState(folder, c.Platform, c.Platform == VER_PLATFORM_WIN32_NT ? 6 : 4, 0);
        // Every path reads private by default. Only the folder itself reads user-owned when Open,
        // so the verdict rests on that folder alone.
        AccessAnswers answers(PrivateDescriptorBytes());
        if (c.Open)
            answers.ByPath[Lower(folder)] = UserOwnedDescriptorBytes();
        UINT result = PrepareInstallDir();
        EXPECT_EQ(result, c.Outcome == REFUSED ? (UINT)IDS_OPEN_FOLDER : 0u);
        if (c.Outcome == REFUSED) {
            EXPECT_EQ(ExpectedReport(result, SetupState.StepMessageInsert), ExpectedReport(227, folder));
        }
        // Only the SECURED cases raise FolderOpen. A private folder, or any folder on Windows 95,
        // is taken without it.
        EXPECT_EQ(SetupState.FolderOpen, c.Outcome == SECURED);
        EXPECT_EQ(SetupState.FolderMade, 0);
        // Whatever the outcome, every entry is still there. Subfolders are matched by DirExists.
        for (const std::string &file : c.Files)
            EXPECT_TRUE(DeepFileExists(folder + "\\" + file) || DirExists(folder + "\\" + file)) << file;
        // Preparation only checks. No list is set until the journal has begun (see the securing
        // test below).
        EXPECT_TRUE(answers.Set.empty());
        DeleteTree(folder);
    }
}

// For the current user alone: a run without an administrator's rights
// takes any folder the user may use, as the user could; an elevated one
// refuses a folder that others than the user may change, whatever it holds,
// and secures none, since the user must keep changing it.
TEST_F(FolderAccess, AUsersOwnFolderIsRefusedOnlyByAnElevatedRunWhenOthersMayChangeIt)
{
    char *sid = NULL;
    // Builds a descriptor owned by the process's own user, granting full access to SY, BA and that
    // user. LocalFree releases the string, as ConvertSidToStringSidA requires.
    ASSERT_TRUE(ConvertSidToStringSidA((PSID)ProcessUser(), &sid));
    const std::string usersOwn = DescriptorBytes(
        ("O:" + std::string(sid) + "D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + sid + ")").c_str());
    LocalFree(sid);
    const struct {
        const char *Name;
        std::string Descriptor;
        bool WithoutRights, Refused;
    } cases[] = {
        { "another user's, by an elevated run", UserOwnedDescriptorBytes(), false, true },
        { "another user's, by a run without rights", UserOwnedDescriptorBytes(), true, false },
        { "the user's own, by an elevated run", usersOwn, false, false },
        { "administrators' only, by an elevated run", PrivateDescriptorBytes(), false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::string folder = Scratch + "\\Existing";
        CreateDirectoryA(folder.c_str(), NULL);
        WriteBytes(folder + "\\Tessel.exe", "earlier");
        PrepareInstallState(folder, VER_PLATFORM_WIN32_NT, 6, 0);
        SetupState.Scope = FOR_CURRENT_USER;
        AccessAnswers answers(PrivateDescriptorBytes());
        answers.ByPath[Lower(folder)] = c.Descriptor;
        // Only the run without rights gets AccountAnswers, which makes it read as a standard
        // account. The other cases run elevated.
        AccountAnswers *account = c.WithoutRights ? new AccountAnswers(ACCOUNT_STANDARD, false) : nullptr;
        UINT result = PrepareInstallDir();
        if (account)
            EXPECT_EQ(account->Refused, std::vector<std::string>{});
        delete account;
        EXPECT_EQ(result, c.Refused ? (UINT)IDS_OPEN_FOLDER : 0u);
        // In every case FolderOpen stays 0: for the current user alone, no folder is queued for
        // securing.
        EXPECT_EQ(SetupState.FolderOpen, 0);
        EXPECT_TRUE(answers.Set.empty());
        // The earlier installation's file survives, refused or not.
        EXPECT_EQ(ReadBytes(folder + "\\Tessel.exe"), "earlier");
        DeleteTree(folder);
    }
}

// A drive's root is never secured: its list is the whole volume's.
TEST_F(FolderAccess, AnOpenDriveRootIsRefusedAndAPrivateOneTaken)
{
    for (bool open : { true, false }) {
        SCOPED_TRACE(open ? "open" : "private");
        PrepareInstallState("C:\\", VER_PLATFORM_WIN32_NT, 6, 0);
        // The single default answer covers the root and everything above it.
        AccessAnswers answers(open ? UserOwnedDescriptorBytes() : PrivateDescriptorBytes());
        EXPECT_EQ(PrepareInstallDir(), open ? (UINT)IDS_OPEN_FOLDER : 0u);
        if (open) {
            // The report names the root itself.
            EXPECT_STREQ(SetupState.StepMessageInsert, "C:\\");
        }
        EXPECT_EQ(SetupState.FolderOpen, 0);
        EXPECT_TRUE(answers.Set.empty());
    }
}

// Once the journal has begun: the old list written down, the protected one
// set with Administrators as owner; an undo sets the old list back, and a
// file that came in before the list changed fails the run.
TEST_F(FolderAccess, AnOpenFolderIsSecuredOnceTheJournalBeginsAndPutBackByItsUndo)
{
    for (bool foreignLater : { false, true }) {
        SCOPED_TRACE(foreignLater ? "a foreign file came in after the check" : "an earlier installation");
        std::string folder = Scratch + "\\Open";
        CreateDirectoryA(folder.c_str(), NULL);
        WriteBytes(folder + "\\Tessel.exe", "earlier");
        PrepareInstallState(folder, VER_PLATFORM_WIN32_NT, 6, 0);
        AccessAnswers answers(PrivateDescriptorBytes());
        // Only the folder reads open; its parents read private.
        answers.ByPath[Lower(folder)] = UserOwnedDescriptorBytes();
        // Preparation must first mark the folder open. The securing itself waits until
        // BeginJournal has run.
        ASSERT_EQ(PrepareInstallDir(), 0u);
        ASSERT_EQ(SetupState.FolderOpen, 1);
        // The foreign file arrives between the first check and the securing, so only the second
        // look can find it.
        if (foreignLater)
            WriteBytes(folder + "\\tool.dll", "theirs");
        ASSERT_EQ(BeginJournal(FOR_ALL_USERS, folder.c_str(), 0, VER_PLATFORM_WIN32_NT, 6), JOURNAL_BEGUN);
        // Both variants assert two sets below, so the lists are changed even when the run then
        // fails with IDS_OPEN_FOLDER.
        EXPECT_EQ(SecureInstallFolder(), foreignLater ? (UINT)IDS_OPEN_FOLDER : 0u);
        // The order matters: first the protected Program Files list, then Administrators (O:BA) as
        // owner.
        ASSERT_EQ(answers.Set.size(), 2u);
        EXPECT_EQ(Lower(answers.Set[0].Path), Lower(folder));
        EXPECT_EQ(answers.Set[0].What, (SECURITY_INFORMATION)(DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION));
        EXPECT_EQ(DescriptorSddl(answers.Set[0].Descriptor.data(), DACL_SECURITY_INFORMATION), NormalSddl(ProgramFilesList));
        EXPECT_EQ(answers.Set[1].What, (SECURITY_INFORMATION)OWNER_SECURITY_INFORMATION);
        EXPECT_EQ(DescriptorSddl(answers.Set[1].Descriptor.data(), OWNER_SECURITY_INFORMATION), "O:BA");

        // The undo adds a third set: the folder's old descriptor, the same bytes that were read
        // before securing.
        UndoJournal();
        ASSERT_EQ(answers.Set.size(), 3u);
        EXPECT_EQ(Lower(answers.Set[2].Path), Lower(folder));
        // UNPROTECTED_DACL_SECURITY_INFORMATION lets entries inherited from the parent apply to
        // the folder again.
        EXPECT_EQ(answers.Set[2].What, (SECURITY_INFORMATION)(DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION));
        EXPECT_EQ(answers.Set[2].Descriptor, UserOwnedDescriptorBytes());
        EXPECT_EQ(ReadBytes(folder + "\\Tessel.exe"), "earlier");
        DeleteTree(folder);
    }
}

// Paths that read as junctions or symbolic links; the others as they are.
static std::set<std::string> Links;
// Plays the same part for GetFileAttributesA that CreateSwap plays for CreateDirectoryA.
static ImportSwap *AttributesSwap;
static DWORD WINAPI LinkAttributes(LPCSTR path)
{
    DWORD attributes = ((DWORD(WINAPI *)(LPCSTR))AttributesSwap->Original)(path);
    // A path that does not exist keeps INVALID_FILE_ATTRIBUTES. Only existing paths in Links,
    // matched after Lower, gain the reparse-point bit.
    if (attributes != INVALID_FILE_ATTRIBUTES && Links.count(Lower(path)))
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    return attributes;
}

TEST_F(FolderAccess, NoLinkOnTheWayToWhatTheRunChanges)
{
    std::string install = Scratch + "\\Apps\\Brindle", earlier = Scratch + "\\Old";
    const struct {
        const char *Name;
        std::string Typed, Link;
        bool Made;   // the install folder is missing, and must stay so
    } cases[] = {
        { "a parent of a new install folder", Scratch + "\\Apps\\New", Scratch + "\\Apps", true },
        { "a parent of an existing one", install, Scratch + "\\Apps", false },
        { "the install folder", install, install, false },
        { "a shipped file it replaces", install, install + "\\Tessel.exe", false },
        { "the earlier installation's folder", install, earlier, false },
        { "a product file of the earlier installation", install, earlier + "\\Order.txt", false },
        { "a settings file that moves", install, earlier + "\\Mine.tsl", false },
        { "nothing", install, "", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Everything is rebuilt in each case, because the case ends by deleting both trees.
        CreateDirectoryA((Scratch + "\\Apps").c_str(), NULL);
        CreateDirectoryA(install.c_str(), NULL);
        CreateDirectoryA(earlier.c_str(), NULL);
        WriteBytes(install + "\\Tessel.exe", "earlier");
        WriteBytes(earlier + "\\Order.txt", "earlier");
        WriteBytes(earlier + "\\Mine.tsl", "settings");
        // Recording the earlier folder brings its product and settings files into the set of paths
        // the run checks.
        RecordPreviousInstall(earlier);
        PrepareInstallState(c.Typed, VER_PLATFORM_WIN32_NT, 6, 0);
        AccessAnswers answers(PrivateDescriptorBytes());
        // Exactly one path reads as a link. In the "nothing" case the set holds only an empty
        // name.
        Links = { Lower(c.Link) };
        ImportSwap attributes("kernel32.dll", "GetFileAttributesA", (void *)LinkAttributes);
        AttributesSwap = &attributes;
        UINT result = PrepareInstallDir();
        // RefuseLinkedFiles runs only when preparation passed, so a link is reported by whichever
        // step meets it first.
        if (result == 0)
            result = RefuseLinkedFiles();
        EXPECT_EQ(result, c.Link.empty() ? 0u : (UINT)IDS_LINKED_PATH);
        if (result) {
            EXPECT_EQ(ExpectedReport(result, SetupState.StepMessageInsert), ExpectedReport(228, c.Link));
        }
        // When a parent of a new folder is a link, the folder must not be made. An existing
        // install folder stays in place.
        EXPECT_EQ(DirExists(c.Typed), !c.Made);
        // The settings file never moves, even when the earlier folder or the file itself reads as
        // a link.
        EXPECT_EQ(ReadBytes(earlier + "\\Mine.tsl"), "settings");
        EXPECT_TRUE(answers.Set.empty());
        Links.clear();
        // The current folder is restored first, since a step may have left a folder inside these
        // trees current.
        SetCurrentDirectoryA(Before.c_str());
        DeleteTree(Scratch + "\\Apps");
        DeleteTree(earlier);
    }
}
