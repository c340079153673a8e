// Journals planted where any user could write them, as the shipped programs
// meet them: in the install folder, beside an installed uninstaller, and in
// a folder of the journal's shape that the registry names. Each says to
// delete a file outside the installation; none of the runs may do it.
#include "support/gui.h"
#include "support/messages.h"
#include "support/pages.h"
#include "support/journal_bytes.h"
#include "support/unattended.h"
#include "support/uninstall_run.h"
#include "common/keys.h"
#include "common/messages.h"
#include "common/product.h"
#include "resources/resource.h"
#include "setup/state.h"

class PlantedJournal : public FolderGuiTest {
protected:
    std::string Media, Apps, Victim;
    void SetUp() override
    {
        FolderGuiTest::SetUp();
        Media = Stage("planted journal");
        Apps = Scratch + "\\Apps";
        Victim = Scratch + "\\Victim";
        CreateDirectoryA(Victim.c_str(), NULL);
        WriteBytes(Victim + "\\Tessel.exe", "another program's");
        WriteBytes(Victim + "\\keep.txt", "read-only");
        SetFileAttributesA((Victim + "\\keep.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    }
    void TearDown() override
    {
        SetFileAttributesA((Victim + "\\keep.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
        FolderGuiTest::TearDown();
    }
    // A whole journal of this program's format, whose every record is in
    // the scope it names: the victim's folder. Settled, it would delete the
    // victim's Tessel.exe and every key of the installation.
    std::string Forged()
    {
        return JournalBegun(Victim, RunningUserSid()) + JournalKeys() + JournalMade(Victim + "\\Tessel.exe");
    }
    std::string VictimState()
    {
        return ReadBytes(Victim + "\\Tessel.exe") + ";" + ReadBytes(Victim + "\\keep.txt") + ";"
               + std::to_string(GetFileAttributesA((Victim + "\\keep.txt").c_str()));
    }
    std::string Named()
    {
        char key[CURRENT_VERSION_ROOM];
        return ReadRegValue(HKEY_LOCAL_MACHINE, CurrentVersionPath(key, 0, 0), JournalValue).Data.c_str();
    }
    void Name(const std::string &journal)
    {
        char key[CURRENT_VERSION_ROOM];
        SetRegString(HKEY_LOCAL_MACHINE, CurrentVersionPath(key, 0, 0), JournalValue, journal);
    }
    // A quiet run, its exit code and its time; the log's last line says
    // that it ended as a run ends, not by a crash.
    int Quiet(const std::string &program, const std::string &arguments, DWORD *took)
    {
        const std::string log = Scratch + "\\run.log";
        DeleteFileA(log.c_str());
        DWORD start = GetTickCount();
        WatchedRun run = RunWatched("\"" + program + "\" /S /LOG=\"" + log + "\" " + arguments);
        *took = GetTickCount() - start;
        std::vector<std::string> lines = LogLines(log);
        EXPECT_EQ(lines.empty() ? "" : lines.back(), "Exit code " + std::to_string(run.ExitCode));
        return run.ExitCode;
    }
};

// A journal that a user put in the folder to install into, or beside the
// installed uninstaller, is another file there: never read, whatever it
// says, and left where it is. A folder users may write that holds it is
// refused (227); the uninstaller removes the installation around it.
TEST_F(PlantedJournal, InTheInstallFolderIsAnotherFile)
{
    CreateDirectoryA(Apps.c_str(), NULL);
    const std::string journal = Apps + "\\" + JournalFile;
    WriteBytes(journal, Forged());
    const std::string victim = VictimState();
    DWORD took;
    EXPECT_EQ(Quiet(Media + "\\Setup.exe", "/D=" + Apps, &took), (int)IDS_OPEN_FOLDER);
    EXPECT_LT(took, 30000u);
    EXPECT_FALSE(FileExists(Apps + "\\Tessel.exe"));

    ASSERT_TRUE(InstallInProcess(Apps, VER_PLATFORM_WIN32_NT, 6, SHORTCUT_NONE));
    EXPECT_EQ(Quiet(Apps + "\\Uninstal.exe", "", &took), 0);
    EXPECT_TRUE(WaitForTempCopies());
    EXPECT_LT(took, 30000u);
    EXPECT_FALSE(FileExists(Apps + "\\Tessel.exe"));
    EXPECT_EQ(VictimState(), victim);
    EXPECT_EQ(ReadBytes(journal), Forged());
    EXPECT_EQ(Named(), "");
}

// Beside an installed uninstaller, and named by the registry in a folder
// of the journal's shape that users may change: the uninstaller and the
// setup leave it as it is, touch nothing, and end with 226.
TEST_F(PlantedJournal, NamedByTheRegistryWhereUsersMayWriteIsKept)
{
    ASSERT_TRUE(InstallInProcess(Apps, VER_PLATFORM_WIN32_NT, 6, SHORTCUT_NONE));
    const struct {
        const char *Name;
        std::string Journal;
    } places[] = {
        { "beside the uninstaller", Apps + "\\" + JournalFile },
        { "in a folder of the journal's shape", JournalPathIn(Scratch) },
    };
    for (const auto &place : places) {
        SCOPED_TRACE(place.Name);
        CreateDirectoryA(place.Journal.substr(0, place.Journal.rfind('\\')).c_str(), NULL);
        WriteBytes(place.Journal, Forged());
        Name(place.Journal);
        const std::string victim = VictimState(), installed = InstalledState(Apps);
        const struct {
            std::string Program, Arguments;
        } runs[] = { { Apps + "\\Uninstal.exe", "" }, { Media + "\\Setup.exe", "/D=" + Apps } };
        for (const auto &run : runs) {
            SCOPED_TRACE(run.Program);
            DWORD took;
            EXPECT_EQ(Quiet(run.Program, run.Arguments, &took), (int)IDS_JOURNAL_KEPT);
            EXPECT_TRUE(WaitForTempCopies());
            EXPECT_LT(took, 30000u);
            EXPECT_EQ(VictimState(), victim);
            EXPECT_EQ(ReadBytes(place.Journal), Forged());
            EXPECT_EQ(Named(), place.Journal);
            EXPECT_EQ(InstalledState(Apps), installed);
        }
    }
}

// With pages, the kept journal is told in one box owned by the backdrop
// that names it and asks for nothing: no Retry, which would do nothing.
TEST_F(PlantedJournal, WithPagesTheKeptJournalIsNamedInABoxThatAsksNothing)
{
    const std::string journal = JournalPathIn(Scratch);
    CreateDirectoryA(journal.substr(0, journal.rfind('\\')).c_str(), NULL);
    WriteBytes(journal, Forged());
    Name(journal);
    SetupRun run = StartSetup(Media);
    MessageBoxSeen box = WaitForMessageBox(run);
    ASSERT_NE(box.Window, (HWND)NULL);
    EXPECT_EQ(box.Text, ExpectedReport(IDS_JOURNAL_KEPT, journal));
    EXPECT_EQ(box.Text.find("Retry"), std::string::npos);
    EXPECT_EQ(box.Owner, BackdropOf(run));
    EXPECT_NE(GetDlgItem(box.Window, IDOK), (HWND)NULL);
    EXPECT_EQ(GetDlgItem(box.Window, IDRETRY), (HWND)NULL);
    Answer(box, IDOK);
    EXPECT_EQ(WaitForExit(run), 1);
    EXPECT_EQ(ReadBytes(journal), Forged());
}
