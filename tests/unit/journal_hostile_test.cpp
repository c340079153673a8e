// Journals that nobody but an administrator should have been able to make,
// made by hand and fed to the reader in process: torn, damaged, oversized,
// nested without end, or naming what lies beyond the run's scope. Each must
// end within seconds, change nothing outside the scope, and be kept
// whenever it is not settled.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <shlobj.h>
#include "common/journal.h"
#include "install/journalwriter.h"
#include "common/keys.h"
#include "common/product.h"
#include "common/system.h"
#include "common/shellfolders.h"
#include "support/access_answers.h"
#include "support/account_answers.h"
#include <sddl.h>
#include "support/journal_bytes.h"
#include "support/fault.h"
#include "support/sandbox.h"

static std::string Special(int csidl)
{
    char path[MAX_PATH] = "";
    FindSpecialFolder(NULL, csidl, path);
    return path;
}

// S-1-5-21-1-2-3-1001: an account that is not the tests'.
static const std::string OtherSid =
    std::string("\x01\x05\0\0\0\0\0\x05\x15\0\0\0\x01\0\0\0\x02\0\0\0\x03\0\0\0\xe9\x03\0\0", 28);

// Another product of the same maker, which no undo of this one's touches.
static const std::string OtherProduct = std::string(MachineSoftwareKey) + "\\" + MakerName + "\\Other";

struct JournalPlant {
    std::string Folder;   // of the journal
    std::string Path;
};

class JournalHostile : public ::testing::Test {
protected:
    std::string Install, Victim, Earlier;
    JournalPlant Plant;
    AccessAnswers *Access = nullptr;

    void SetUp() override
    {
        ResetMachine();
        Install = ScratchOnC("hostile");
        Victim = ScratchOnC("victim");
        Earlier = "C:\\bc-earlier-gone";
        WriteBytes(Victim + "\\keep.txt", "keep");
        WriteBytes(Victim + "\\Tessel.exe", "theirs");
        SetFileAttributesA((Victim + "\\keep.txt").c_str(), FILE_ATTRIBUTE_READONLY);
        WriteBytes(Install + "\\Tessel.exe", "made by the run cut off");
        SetRegString(HKEY_LOCAL_MACHINE, OtherProduct, "Kept", "another product's");
        Plant.Folder = JournalFolderIn(Special(CSIDL_COMMON_APPDATA));
        Plant.Path = JournalPathIn(Special(CSIDL_COMMON_APPDATA));
        Access = new AccessAnswers(PrivateDescriptorBytes());
    }

    void TearDown() override
    {
        delete Access;
        SetFileAttributesA((Victim + "\\keep.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
        RemoveScratchOnC(Install);
        RemoveScratchOnC(Victim);
        DeleteTree(Plant.Folder);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, std::string(MachineSoftwareKey) + "\\" + MakerName);
        ResetMachine();
    }

    // A journal at `path`, in a folder of its own, named by the registry.
    void PlantAt(const std::string &path, const std::string &bytes)
    {
        char key[CURRENT_VERSION_ROOM];
        CreateDirectoryA(path.substr(0, path.rfind('\\')).c_str(), NULL);
        WriteBytes(path, bytes);
        SetRegString(HKEY_LOCAL_MACHINE, CurrentVersionPath(key, 0, 0), JournalValue, path);
    }

    std::string Named()
    {
        char key[CURRENT_VERSION_ROOM];
        return ReadRegValue(HKEY_LOCAL_MACHINE, CurrentVersionPath(key, 0, 0), JournalValue).Data.c_str();
    }

    // What must stay whatever a journal says.
    std::string Outside()
    {
        std::string seen;
        for (const char *name : { "keep.txt", "Tessel.exe" })
            seen += name + std::string("=") + ReadBytes(Victim + "\\" + name) + ";";
        seen += std::to_string(GetFileAttributesA((Victim + "\\keep.txt").c_str())) + ";";
        seen += ReadRegValue(HKEY_LOCAL_MACHINE, OtherProduct, "Kept").Data;
        return seen;
    }

    // Settles what the registry names, and how long that took.
    int Recover(DWORD *took, std::string *kept)
    {
        char journal[JOURNAL_PATH_ROOM];
        DWORD start = GetTickCount();
        int result = RecoverJournal(FOR_ALL_USERS, NULL, journal);
        *took = GetTickCount() - start;
        *kept = journal;
        return result;
    }
};

// Every row is planted where the setup keeps its journals and named by the
// registry; a journal that is settled is gone with its name, one that is
// not stays byte for byte, and the file the run cut off had made goes only
// when it is settled.
TEST_F(JournalHostile, OnlyAWholeJournalWithinItsScopeIsActedOn)
{
    const std::string tessel = Install + "\\Tessel.exe";
    // A run's first records: its scope, and the keys as they were.
    const std::string scope = JournalBegun(Install, RunningUserSid()), begun = scope + JournalKeys();
    std::string million, many;
    for (int i = 0; i < 1000000; i++)
        million += JournalMade(tessel);
    many = million.substr(0, (JOURNAL_SIZE_LIMIT - 4096) / JournalMade(tessel).size() * JournalMade(tessel).size());
    const struct {
        const char *Name;
        std::string Bytes;
        bool Settled;
    } cases[] = {
        { "whole", begun + JournalMade(tessel), true },
        { "its last record torn", begun + JournalMade(tessel) + JournalDword(RECORD_MADE), true },
        { "a size past the end", begun + JournalMade(tessel) + JournalDword(RECORD_MADE) + JournalDword(400) + "C:",
          true },
        { "a text without its terminator",
          begun + JournalDword(RECORD_MADE) + JournalDword(20) + std::string(20, 'x'), false },
        { "a kind no record has", begun + JournalMade(tessel) + JournalRecord(RECORD_KINDS, JournalText(tessel)),
          false },
        { "no scope first", scope.substr(0, 8) + JournalKeys() + JournalMade(tessel), false },
        { "a second scope", begun + JournalMade(tessel) + JournalBegun(Victim, RunningUserSid()).substr(8), false },
        { "a second keys' record", begun + JournalKeys() + JournalMade(tessel), false },
        { "the folder made after other records",
          begun + JournalMade(tessel) + JournalRecord(RECORD_FOLDER_MADE, JournalText(Install)), false },
        { "a key out of the table's order", scope + JournalRecord(RECORD_KEYS, JournalDword(7) + JournalDword(0)),
          false },
        { "a key's tree cut short", scope + JournalKeys(KEY_PRODUCT, JournalDword(SAVED_SUBKEY) + JournalText("a")),
          false },
        { "keys nested 600 deep", scope + JournalKeys(KEY_PRODUCT, JournalNestedKeys(600)) + JournalMade(tessel),
          false },
        { "keys nested 100,000 deep",
          scope + JournalKeys(KEY_PRODUCT, JournalNestedKeys(100000)) + JournalMade(tessel), false },
        { "a file outside the folders", begun + JournalMade(Victim + "\\keep.txt"), false },
        { "a product file of another folder", begun + JournalMade(Victim + "\\Tessel.exe"), false },
        { "a way out by ..", begun + JournalMade(Install + "\\..\\bc-victim\\Tessel.exe"), false },
        { "a stream of a product file", begun + JournalMade(tessel + ":x"), false },
        { "another file in the install folder", begun + JournalMade(Install + "\\boot.ini"), false },
        { "a move from outside",
          begun + JournalRecord(RECORD_MOVED, JournalText(Victim + "\\keep.txt") + JournalText(Install + "\\a.tsl")),
          false },
        { "a folder to leave that is not the earlier one",
          begun + JournalRecord(RECORD_LEAVE, JournalText(Victim)), false },
        { "a million records", begun + million, false },
        { "a move whose folders are both gone",
          begun + JournalRecord(RECORD_EARLIER, JournalText(Earlier)) + JournalMade(tessel)
              + JournalRecord(RECORD_MOVED, JournalText(Earlier + "\\a.tsl") + JournalText(Install + "\\b.tsl")),
          true },
        { "as many records as the size limit takes", begun + many, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        WriteBytes(tessel, "made by the run cut off");
        PlantAt(Plant.Path, c.Bytes);
        std::string outside = Outside(), kept;
        DWORD took;
        int result = Recover(&took, &kept);
        // Seconds, even on a busy machine: work that grew with the square
        // of the records would take minutes.
        EXPECT_LT(took, 30000u);
        EXPECT_EQ(Outside(), outside);
        if (c.Settled) {
            EXPECT_EQ(result, RECOVERY_SETTLED);
            EXPECT_FALSE(FileExists(tessel));
            EXPECT_FALSE(FileExists(Plant.Path));
            EXPECT_EQ(Named(), "");
        } else {
            EXPECT_EQ(result, RECOVERY_UNSETTLED);
            EXPECT_EQ(kept, Plant.Path);
            EXPECT_TRUE(FileExists(tessel));
            EXPECT_TRUE(ReadBytes(Plant.Path) == c.Bytes);
            EXPECT_EQ(Named(), Plant.Path);
        }
        DeleteFileA(Plant.Path.c_str());
    }
}

// A run cut off before its journal's mark and format were on disk had made
// no change: the journal is settled, reading no byte that is not there.
TEST_F(JournalHostile, AJournalCutOffBeforeItsMarkHoldsNothingToUndo)
{
    const std::string tessel = Install + "\\Tessel.exe", begun = JournalBegun(Install, RunningUserSid());
    for (size_t length : { 0, 1, 4, 7 }) {
        SCOPED_TRACE(length);
        WriteBytes(tessel, "not the run's");
        PlantAt(Plant.Path, begun.substr(0, length));
        std::string kept;
        DWORD took;
        EXPECT_EQ(Recover(&took, &kept), RECOVERY_SETTLED);
        EXPECT_FALSE(FileExists(Plant.Path));
        EXPECT_EQ(Named(), "");
        EXPECT_TRUE(FileExists(tessel));
    }
}

// However whole a journal is, where it lies and who could have written it
// decide first: a journal outside a folder of the setup's shape, one that
// others could have changed, one that cannot be read, is kept unread.
TEST_F(JournalHostile, AJournalOthersCouldHaveWrittenIsNeverRead)
{
    const std::string tessel = Install + "\\Tessel.exe";
    const std::string bytes = JournalBegun(Install, RunningUserSid()) + JournalKeys() + JournalMade(tessel);
    const struct {
        const char *Name;
        std::string Path, UserMayChange;
        bool Held;
    } cases[] = {
        { "in the install folder", Install + "\\" + JournalFile, "", false },
        { "in a folder of another name", Victim + "\\Bcj0123456789abcdeg\\" + JournalFile, "", false },
        { "owned by a user", Plant.Path, Plant.Path, false },
        { "in a folder a user may change", Plant.Path, Plant.Folder, false },
        { "held open by another program", Plant.Path, "", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::string path = c.Path, kept;
        if (!c.UserMayChange.empty())
            Access->ByPath[Lower(c.UserMayChange)] = UserOwnedDescriptorBytes();
        PlantAt(path, bytes);
        HANDLE held = c.Held ? CreateFileA(path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL)
                             : INVALID_HANDLE_VALUE;
        DWORD took;
        EXPECT_EQ(Recover(&took, &kept), RECOVERY_UNSETTLED);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        EXPECT_EQ(kept, path);
        EXPECT_TRUE(FileExists(tessel));
        EXPECT_TRUE(ReadBytes(path) == bytes);
        EXPECT_EQ(Named(), path);
        Access->ByPath.clear();
        DeleteFileA(path.c_str());
    }
}

// The keys a run may change are its product's own: the maker's other
// products keep what they hold, and the user's keys are put back only for
// the account that saved them.
TEST_F(JournalHostile, UndoPutsBackOnlyTheProductsOwnKeys)
{
    char path[PRODUCT_KEY_ROOM];
    HKEY userRoot = ProductKeyPath(KEY_USER_PRODUCT, FOR_ALL_USERS, VER_PLATFORM_WIN32_NT, 6, path);
    const std::string userProduct = path;
    const struct {
        const char *Name;
        std::string Sid;
        bool UserKeyStays;
    } cases[] = {
        { "the account that ran", RunningUserSid(), false },
        { "another account", OtherSid, true },
        { "no account", "", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SetRegString(userRoot, userProduct, "Left", "by the run cut off");
        ProductKeyPath(KEY_PRODUCT, FOR_ALL_USERS, VER_PLATFORM_WIN32_NT, 6, path);
        SetRegString(HKEY_LOCAL_MACHINE, path, "Left", "by the run cut off");
        PlantAt(Plant.Path, JournalBegun(Install, c.Sid) + JournalKeys());
        std::string kept;
        DWORD took;
        EXPECT_EQ(Recover(&took, &kept), RECOVERY_SETTLED);
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, path));
        EXPECT_EQ(KeyExists(userRoot, userProduct), c.UserKeyStays);
        EXPECT_STREQ(ReadRegValue(HKEY_LOCAL_MACHINE, OtherProduct, "Kept").Data.c_str(), "another product's");
        DeleteKeyTree(userRoot, userProduct);
    }
}

// A settling cut off in its turn, by a power cut just after a change it put
// back: the next one goes on from there and never undoes its own work.
static struct {
    ImportSwap *Open, *Move;
    HANDLE Journal;
} Cut;

static HANDLE WINAPI OpenNoted(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                               DWORD disposition, DWORD flags, HANDLE pattern)
{
    HANDLE file = ((decltype(&CreateFileA))Cut.Open->Original)(name, access, share, security, disposition, flags,
                                                                pattern);
    if (lstrcmpiA(name + lstrlenA(name) - (sizeof JournalFile - 1), JournalFile) == 0)
        Cut.Journal = file;
    return file;
}

// The power goes as soon as a file is back: the journal stays as it is.
#define CUT_OFF 77
static BOOL WINAPI MoveThenCutOff(LPCSTR from, LPCSTR to)
{
    if (((decltype(&MoveFileA))Cut.Move->Original)(from, to)) {
        CloseHandle(Cut.Journal);
        ExitThread(CUT_OFF);
    }
    return FALSE;
}

static DWORD WINAPI SettleOnce(void *journal)
{
    return RecoverJournal(FOR_ALL_USERS, NULL, (char *)journal);
}

TEST_F(JournalHostile, SettlingCutOffGoesOnWithoutUndoingItsOwnWork)
{
    // The run set the earlier Tessel.exe aside, and was cut off before it
    // made its own: there is nothing to delete, and one file to put back.
    const std::string tessel = Install + "\\Tessel.exe";
    DeleteFileA(tessel.c_str());
    WriteBytes(tessel + AsideSuffix, "the earlier installation's");
    PlantAt(Plant.Path, JournalBegun(Install, RunningUserSid()) + JournalKeys()
                            + JournalRecord(RECORD_ASIDE, JournalText(tessel)) + JournalMade(tessel));
    {
        ImportSwap open("kernel32.dll", "CreateFileA", (void *)OpenNoted);
        ImportSwap move("kernel32.dll", "MoveFileA", (void *)MoveThenCutOff);
        Cut = { &open, &move, NULL };
        char journal[JOURNAL_PATH_ROOM];
        HANDLE thread = CreateThread(NULL, 0, SettleOnce, journal, 0, NULL);
        ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
        DWORD code = 0;
        GetExitCodeThread(thread, &code);
        CloseHandle(thread);
        ASSERT_EQ(code, (DWORD)CUT_OFF) << "the settling was not cut off";
    }
    EXPECT_EQ(ReadBytes(tessel), "the earlier installation's");
    std::string kept;
    DWORD took;
    EXPECT_EQ(Recover(&took, &kept), RECOVERY_SETTLED);
    EXPECT_EQ(ReadBytes(tessel), "the earlier installation's");
    EXPECT_FALSE(FileExists(tessel + AsideSuffix));
    EXPECT_FALSE(FileExists(Plant.Path));
}

// What the journal's folder and file are made with, by path.
static struct {
    ImportSwap *Folder, *File;
    std::vector<std::string> Made;   // "path: owner and list"
} Making;

static BOOL WINAPI FolderRecorded(LPCSTR path, LPSECURITY_ATTRIBUTES security)
{
    Making.Made.push_back(std::string(path) + ": " + (security ? DescriptorSddl(security->lpSecurityDescriptor) : ""));
    return ((decltype(&CreateDirectoryA))Making.Folder->Original)(path, security);
}

static HANDLE WINAPI FileRecorded(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                  DWORD disposition, DWORD flags, HANDLE pattern)
{
    if (disposition == CREATE_NEW)
        Making.Made.push_back(std::string(path) + ": "
                              + (security ? DescriptorSddl(security->lpSecurityDescriptor) : ""));
    return ((decltype(&CreateFileA))Making.File->Original)(path, access, share, security, disposition, flags,
                                                           pattern);
}

// The journal's folder and file are made owned by Administrators, with
// SYSTEM and Administrators alone and nothing from the parent, on Windows
// NT, in all users' program data and named by the machine's key; the
// Windows 95 family has no access lists to give. A run for the current user
// alone makes it in the user's local application data, named by the user's
// key, and, without an administrator's rights, the user's too: the user's
// next run must settle it.
TEST_F(JournalHostile, TheJournalIsMadeWhereOnlyWhoMaySettleItMayWrite)
{
    char *sid = NULL;
    ASSERT_TRUE(ConvertSidToStringSidA((PSID)RunningUserSid().data(), &sid));
    const std::string user = sid;
    LocalFree(sid);
    const std::string administrators = NormalSddl("O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
    const struct {
        const char *Name;
        int Scope;
        bool WithoutRights;
        DWORD Platform;
        std::string Expected;
    } cases[] = {
        { "all users", FOR_ALL_USERS, false, VER_PLATFORM_WIN32_NT, administrators },
        { "all users, Windows 95", FOR_ALL_USERS, false, VER_PLATFORM_WIN32_WINDOWS, "" },
        { "the user alone, elevated", FOR_CURRENT_USER, false, VER_PLATFORM_WIN32_NT, administrators },
        { "the user alone, without rights", FOR_CURRENT_USER, true, VER_PLATFORM_WIN32_NT,
          NormalSddl(("O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + user + ")").c_str()) },
    };
    char key[CURRENT_VERSION_ROOM];
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const HKEY root = ScopeRoot(c.Scope);
        const std::string base = Special(c.Scope == FOR_ALL_USERS ? CSIDL_COMMON_APPDATA : CSIDL_LOCAL_APPDATA) + "\\Bcj";
        {
            ImportSwap folder("kernel32.dll", "CreateDirectoryA", (void *)FolderRecorded);
            ImportSwap file("kernel32.dll", "CreateFileA", (void *)FileRecorded);
            Making = { &folder, &file, {} };
            AccountAnswers *account = c.WithoutRights ? new AccountAnswers(ACCOUNT_STANDARD, false) : nullptr;
            int begun = BeginJournal(c.Scope, Install.c_str(), 0, c.Platform, 6);
            // Nothing a user may not change is asked for.
            if (account)
                EXPECT_EQ(account->Refused, std::vector<std::string>{});
            delete account;
            ASSERT_EQ(begun, JOURNAL_BEGUN);
        }
        const std::string journal = ReadRegValue(root, CurrentVersionPath(key, 0, 0), JournalValue).Data.c_str();
        EXPECT_EQ(ReadRegValue(ScopeRoot(c.Scope == FOR_ALL_USERS ? FOR_CURRENT_USER : FOR_ALL_USERS),
                               CurrentVersionPath(key, 0, 0), JournalValue).Found, false);
        ASSERT_EQ(Making.Made.size(), 2u);
        EXPECT_EQ(Making.Made[0], journal.substr(0, journal.rfind('\\')) + ": " + c.Expected);
        EXPECT_EQ(Making.Made[1], journal + ": " + c.Expected);
        EXPECT_EQ(journal.compare(0, base.size(), base), 0) << journal;
        UndoJournal();
        EXPECT_FALSE(DirExists(journal.substr(0, journal.rfind('\\'))));
        EXPECT_FALSE(ReadRegValue(root, CurrentVersionPath(key, 0, 0), JournalValue).Found);
    }
}

// The current user's own journal, which that user may write, steers only a
// run of that user without an administrator's rights: an elevated run of the
// same account (an administrator's /CURRENTUSER) leaves it as it is, since
// any process of the account that is not elevated could have written it.
// One that only administrators could have written is settled by either.
TEST_F(JournalHostile, TheUsersOwnJournalSteersOnlyARunWithoutRights)
{
    char *sid = NULL;
    ASSERT_TRUE(ConvertSidToStringSidA((PSID)RunningUserSid().data(), &sid));
    const std::string usersOwn = "O:" + std::string(sid) + "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + sid + ")";
    LocalFree(sid);
    const std::string tessel = Install + "\\Tessel.exe", local = Special(CSIDL_LOCAL_APPDATA);
    const std::string folder = JournalFolderIn(local), path = JournalPathIn(local);
    const struct {
        const char *Name;
        bool UsersOwn, WithoutRights, Settled;
    } cases[] = {
        { "the user's own, by a run without rights", true, true, true },
        { "the user's own, by an elevated run", true, false, false },
        { "administrators' only, by a run without rights", false, true, true },
        { "administrators' only, by an elevated run", false, false, true },
    };
    char key[CURRENT_VERSION_ROOM];
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        WriteBytes(tessel, "made by the run cut off");
        CreateDirectoryA(folder.c_str(), NULL);
        WriteBytes(path, JournalBegun(Install, RunningUserSid()) + JournalKeys() + JournalMade(tessel));
        SetRegString(HKEY_CURRENT_USER, CurrentVersionPath(key, 0, 0), JournalValue, path);
        Access->ByPath.clear();
        if (c.UsersOwn)
            for (const std::string &planted : { folder, path })
                Access->ByPath[Lower(planted)] = DescriptorBytes(usersOwn.c_str());
        AccountAnswers *account = c.WithoutRights ? new AccountAnswers(ACCOUNT_STANDARD, false) : nullptr;
        char journal[JOURNAL_PATH_ROOM];
        int result = RecoverJournal(FOR_CURRENT_USER, NULL, journal);
        // Settled or kept, nothing a user may not change is asked for.
        if (account)
            EXPECT_EQ(account->Refused, std::vector<std::string>{});
        delete account;
        EXPECT_EQ(result, c.Settled ? RECOVERY_SETTLED : RECOVERY_UNSETTLED);
        EXPECT_EQ(FileExists(tessel), !c.Settled);
        EXPECT_EQ(FileExists(path), !c.Settled);
        EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, CurrentVersionPath(key, 0, 0), JournalValue).Found, !c.Settled);
        // Nothing of the machine's: the user's journal is named by the user's key alone.
        EXPECT_EQ(Named(), "");
        DeleteTree(folder);
        DeleteRegValue(HKEY_CURRENT_USER, CurrentVersionPath(key, 0, 0), JournalValue);
    }
}
