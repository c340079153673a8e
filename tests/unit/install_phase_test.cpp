// The install phase of a whole run, in-process: RunSetup on a thread of its
// own with the three wizard pages answered at once, and what the user sees
// while the files are copied and the registry is written, and when the
// completion page comes; and that its journal is on disk before each change.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "driver/driver.h"
#include "support/child_process.h"
#include "support/fault.h"
#include "support/handles.h"
#include "support/installation.h"
#include "support/pages.h"
#include "support/sandbox.h"
#include "support/setupstate.h"

// What the user sees at one moment of the run.
struct Moment {
    bool WaitCursor;
    bool PanelShown;
    std::string CopyLine, RegistryLine;
};

static struct {
    std::string Folder;
    std::vector<Moment> Copying, Writing;
    std::vector<int> Pages;
    std::vector<std::string> AtFinish;   // classes of the run's visible windows
    int ExitCode;
    size_t BlocksLeft;
    DWORD BrushLeft;   // object type of the brush when the run ended, 0 when deleted
    BlockWatch *Blocks;
    ImportSwap *CopySwap, *WriteSwap;
} Seen;

// The progress panel is the run's window with the status lines.
static BOOL CALLBACK FindPanel(HWND window, LPARAM found)
{
    if (!GetDlgItem(window, IDC_STATUS_COPY))
        return TRUE;
    *(HWND *)found = window;
    return FALSE;
}

static Moment Now()
{
    HWND panel = NULL;
    EnumThreadWindows(GetCurrentThreadId(), FindPanel, (LPARAM)&panel);
    char copy[64] = "", registry[64] = "";
    GetDlgItemTextA(panel, IDC_STATUS_COPY, copy, sizeof copy);
    GetDlgItemTextA(panel, IDC_STATUS_REGISTRY, registry, sizeof registry);
    return { GetCursor() == LoadCursorA(NULL, (LPCSTR)IDC_WAIT), IsWindow(panel) && IsWindowVisible(panel), copy,
             registry };
}

// A file is copied into one the run creates for writing.
static HANDLE WINAPI WatchedCreate(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                   DWORD disposition, DWORD flags, HANDLE pattern)
{
    // A copy makes its file; the look for a product file in use only opens one.
    if ((access & GENERIC_WRITE) && disposition == CREATE_ALWAYS)
        Seen.Copying.push_back(Now());
    return ((decltype(&CreateFileA))Seen.CopySwap->Original)(name, access, share, security, disposition, flags,
                                                             pattern);
}

static LONG WINAPI WatchedWrite(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE *data, DWORD size)
{
    // The journal is named before the panel shows; the registry step writes under it.
    if (!name || lstrcmpA(name, JournalValue) != 0)
        Seen.Writing.push_back(Now());
    return ((decltype(&RegSetValueExA))Seen.WriteSwap->Original)(key, name, reserved, type, data, size);
}

static BOOL CALLBACK AddShown(HWND window, LPARAM classes)
{
    if (IsWindowVisible(window))
        ((std::vector<std::string> *)classes)->push_back(ClassOf(window));
    return TRUE;
}

// The pages as a user who accepts everything leaves them: the install
// folder (which exists) and no shortcut. The completion page is looked at.
static INT_PTR WINAPI AnswerPage(HINSTANCE, LPCSTR name, HWND, DLGPROC, LPARAM)
{
    int page = (int)(UINT_PTR)name;
    Seen.Pages.push_back(page);
    if (page == IDD_DIRECTORY) {
        lstrcpyA(SetupState.InstallPath, Seen.Folder.c_str());
        SetupState.ShortcutChoice = SHORTCUT_NONE;
    }
    if (page == IDD_FINISH)
        EnumThreadWindows(GetCurrentThreadId(), AddShown, (LPARAM)&Seen.AtFinish);
    return IDOK;
}

// The run ends its thread, not this test program.
static void WINAPI EndRun(UINT code)
{
    Seen.ExitCode = code;
    Seen.BlocksLeft = Seen.Blocks->Live.size();
    Seen.BrushLeft = GetObjectType(SetupState.BackdropBrush);
    ExitThread(code);
}

static DWORD WINAPI WholeRun(void *)
{
    RunSetup();
    return 99;   // RunSetup never returns
}

// One whole run of the setup from `media` on a thread of its own, its pages
// answered at once and its boxes with `answer`; the boxes it showed.
static std::vector<RecordedBox> RunWholeSetup(const std::string &media, int answer)
{
    ModulePathSwap setupFolder(media + "\\Setup.exe");
    BlockWatch blocks;
    BoxCapture boxes(answer);
    ImportSwap pages("user32.dll", "DialogBoxParamA", (void *)AnswerPage);
    ImportSwap end("kernel32.dll", "ExitProcess", (void *)EndRun);
    CommandLineSwap line("Setup.exe");
    Seen.Blocks = &blocks;
    Seen.ExitCode = -1;
    HANDLE thread = CreateThread(NULL, 0, WholeRun, NULL, 0, NULL);
    DWORD waited = WaitForSingleObject(thread, 60000);
    CloseHandle(thread);
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "the run did not end";
    return boxes.Boxes;
}

class InstallPhase : public StepTest {
protected:
    void SetUp() override
    {
        StepTest::SetUp();
        Seen.Folder = Scratch + "\\Product";
        CreateDirectoryA(Seen.Folder.c_str(), NULL);
        UnregisterClassA("SetupClass", GetModuleHandleA(NULL));
    }
    void TearDown() override
    {
        UnregisterClassA("SetupClass", GetModuleHandleA(NULL));
        StepTest::TearDown();
    }
};

// Every moment of one kind shows the wait cursor and the panel with these lines.
static void ExpectMoments(const std::vector<Moment> &moments, const char *what, const std::string &registryLine)
{
    for (const Moment &moment : moments) {
        EXPECT_TRUE(moment.WaitCursor) << what << " without the wait cursor";
        EXPECT_TRUE(moment.PanelShown) << what << " without the panel";
        EXPECT_EQ(moment.CopyLine, "Copying files...") << what;
        EXPECT_EQ(moment.RegistryLine, registryLine) << what;
    }
}

TEST_F(InstallPhase, WaitCursorAndStatusLinesWhileWorkingThenOnlyTheCompletionPage)
{
    std::string media = StageMedia(Scratch + "\\Media");
    {
        ImportSwap copy("kernel32.dll", "CreateFileA", (void *)WatchedCreate);
        ImportSwap write("advapi32.dll", "RegSetValueExA", (void *)WatchedWrite);
        Seen.CopySwap = &copy;
        Seen.WriteSwap = &write;
        std::vector<RecordedBox> boxes = RunWholeSetup(media, IDOK);
        EXPECT_EQ(boxes.size(), 0u) << boxes[0].Text;
    }
    EXPECT_EQ(Seen.ExitCode, 1);
    EXPECT_EQ(Seen.Pages, (std::vector<int>{ IDD_WELCOME, IDD_AGREEMENT, IDD_DIRECTORY, IDD_FINISH }));
    ExpectShippedFiles(Seen.Folder);

    // Every file is copied under the wait cursor, with the panel saying so;
    // every registry value likewise, the first line staying.
    ASSERT_EQ(Seen.Copying.size(), 7u);
    ExpectMoments(Seen.Copying, "a file copied", "");
    ASSERT_GE(Seen.Writing.size(), 8u);
    ExpectMoments(Seen.Writing, "a registry value written", "Updating registry...");
    // The panel has gone when the completion page comes: nothing but the
    // backdrop behind the page still says the installation is under way.
    EXPECT_EQ(Seen.AtFinish, std::vector<std::string>{ "SetupClass" });
    // What the run held it gave back: the agreement text and the brush.
    EXPECT_EQ(Seen.BlocksLeft, 0u);
    EXPECT_EQ(Seen.BrushLeft, 0u);
}

// The journal as the run writes it: whether what was written to it is on
// disk, and the change calls made while it was not.
static struct {
    HANDLE File;
    bool Unflushed;
    int Writes, Flushes, Changes;
    std::vector<std::string> MadeTooEarly;
    ImportSwap *Create, *Write, *Flush, *Move, *Folder, *Key, *Value;
} Journal;

static void Change(const char *call, const char *names)
{
    Journal.Changes++;
    if (Journal.Unflushed)
        Journal.MadeTooEarly.push_back(std::string(call) + " " + (names ? names : "(default)"));
}

static bool IsJournal(const char *path)
{
    size_t length = lstrlenA(path), name = sizeof JournalFile - 1;
    return length > name && lstrcmpiA(path + length - name, JournalFile) == 0;
}

static HANDLE WINAPI CreateAfterFlush(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                      DWORD disposition, DWORD flags, HANDLE pattern)
{
    if ((access & GENERIC_WRITE) || disposition == CREATE_ALWAYS || disposition == CREATE_NEW)
        Change("CreateFileA", name);
    HANDLE file = ((decltype(&CreateFileA))Journal.Create->Original)(name, access, share, security, disposition,
                                                                      flags, pattern);
    if (IsJournal(name) && disposition == CREATE_NEW)
        Journal.File = file;
    return file;
}

static BOOL WINAPI WriteWatched(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (file == Journal.File && Journal.File) {
        Journal.Unflushed = true;
        Journal.Writes++;
    }
    return ((decltype(&WriteFile))Journal.Write->Original)(file, bytes, size, written, overlapped);
}

static BOOL WINAPI FlushWatched(HANDLE file)
{
    BOOL flushed = ((decltype(&FlushFileBuffers))Journal.Flush->Original)(file);
    if (file == Journal.File && flushed) {
        Journal.Unflushed = false;
        Journal.Flushes++;
    }
    return flushed;
}

static BOOL WINAPI MoveAfterFlush(LPCSTR from, LPCSTR to)
{
    Change("MoveFileA", from);
    return ((decltype(&MoveFileA))Journal.Move->Original)(from, to);
}

static BOOL WINAPI FolderAfterFlush(LPCSTR path, LPSECURITY_ATTRIBUTES security)
{
    Change("CreateDirectoryA", path);
    return ((decltype(&CreateDirectoryA))Journal.Folder->Original)(path, security);
}

static LONG WINAPI KeyAfterFlush(HKEY parent, LPCSTR name, DWORD reserved, LPSTR kind, DWORD options, REGSAM access,
                                 LPSECURITY_ATTRIBUTES security, PHKEY key, LPDWORD disposition)
{
    Change("RegCreateKeyExA", name);
    return ((decltype(&RegCreateKeyExA))Journal.Key->Original)(parent, name, reserved, kind, options, access,
                                                               security, key, disposition);
}

static LONG WINAPI ValueAfterFlush(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE *data, DWORD size)
{
    Change("RegSetValueExA", name);
    return ((decltype(&RegSetValueExA))Journal.Value->Original)(key, name, reserved, type, data, size);
}

// A power cut between a record and its change must find the record: the
// journal's every write is flushed before the next file, folder or key
// changes, over a whole run that replaces an earlier installation (made by
// the setup itself first: a run's mark lasts as long as its process).
TEST_F(InstallPhase, EachChangeComesAfterItsRecordIsOnDisk)
{
    std::string media = StageSetupFolder("flush-order");
    std::string old = Scratch + "\\Earlier";
    ProgramRun earlier = RunCaptured("\"" + media + "\\Setup.exe\" /S /D=" + old, 60000);
    ASSERT_TRUE(earlier.Finished);
    ASSERT_EQ(earlier.ExitCode, 0u);
    WriteBytes(old + "\\Mine.tsl", "a settings file");
    {
        ImportSwap create("kernel32.dll", "CreateFileA", (void *)CreateAfterFlush);
        ImportSwap write("kernel32.dll", "WriteFile", (void *)WriteWatched);
        ImportSwap flush("kernel32.dll", "FlushFileBuffers", (void *)FlushWatched);
        ImportSwap move("kernel32.dll", "MoveFileA", (void *)MoveAfterFlush);
        ImportSwap folder("kernel32.dll", "CreateDirectoryA", (void *)FolderAfterFlush);
        ImportSwap key("advapi32.dll", "RegCreateKeyExA", (void *)KeyAfterFlush);
        ImportSwap value("advapi32.dll", "RegSetValueExA", (void *)ValueAfterFlush);
        Journal = { NULL, false, 0, 0, 0, {}, &create, &write, &flush, &move, &folder, &key, &value };
        RunWholeSetup(media, IDYES);   // the earlier installation goes
        EXPECT_EQ(Seen.ExitCode, 1);
        EXPECT_EQ(Seen.Pages, (std::vector<int>{ IDD_WELCOME, IDD_AGREEMENT, IDD_DIRECTORY, IDD_FINISH }));
        EXPECT_NE(Journal.File, (HANDLE)NULL);
        EXPECT_GT(Journal.Writes, 10);
        EXPECT_GT(Journal.Flushes, 10);
        EXPECT_GT(Journal.Changes, 20);
        EXPECT_EQ(Journal.MadeTooEarly, std::vector<std::string>{});
    }
    EXPECT_EQ(ReadBytes(Seen.Folder + "\\Mine.tsl"), "a settings file");
}
