// What the registry step and the shortcut leave, read by the programs that
// use them: Wine's uninstaller, the shell opening a settings file, reg.exe,
// and Debian's lnkinfo reading the shortcut file.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <shlobj.h>
#include "install/install.h"
#include "support/child_process.h"
#include "support/installation.h"
#include "support/sandbox.h"
#include "support/setupstate.h"

// Checks that outside readers see what RegisterAndLink writes: Wine's uninstaller list, a shell
// "open" of a .tsl file, reg.exe queries and lnkinfo's dump of the Start menu shortcut. Each test
// calls RegisterAndLink once and expects it to return 1 before reading anything back. SetUp stages
// the product into a folder with a space in its name and prepares a current-user shortcut choice.
// The lnkinfo test starts a Linux shell through Wine's Z: drive, using UnixPath to translate paths
// and FieldsOf to split the report. TearDown clears the arguments-file variable that the
// shell-open test sets.
class Clients : public StepTest {
protected:
    // Folder is where StageMedia put the product; Program is the executable there that the
    // registry values and shortcut must name.
    std::string Folder, Program;

    void SetUp() override
    {
        StepTest::SetUp();
        // A space in the folder: the command lines only work when quoted.
        Folder = StageMedia(Scratch + "\\Brindle Apps");
        Program = Folder + "\\Tessel.exe";
        PrepareInstallState(Folder, VER_PLATFORM_WIN32_NT, 4, SHORTCUT_CURRENT_USER);
    }

    void TearDown() override
    {
        // Passing NULL deletes the variable, so a later test that starts Tessel.exe does not write
        // into this test's arguments file.
        SetEnvironmentVariableA("TESSEL_ARGS_FILE", NULL);
        StepTest::TearDown();
    }
};

TEST_F(Clients, WineUninstallerListsTheProduct)
{
    ProgramRun before = RunCaptured("uninstaller.exe --list");
    ASSERT_TRUE(before.Finished);
    // The list is checked before registering, so a later match cannot be an entry left over from
    // an earlier run.
    EXPECT_EQ(before.Output.find("Brindlecast|||"), std::string::npos) << before.Output;

    ASSERT_EQ(RegisterAndLink(), 1);
    ProgramRun after = RunCaptured("uninstaller.exe --list");
    ASSERT_TRUE(after.Finished);
    // One line: the key name, then the display name.
    std::string lines = "\n" + after.Output;
    // A leading "\n" lets the first output line match the "\n...\n" pattern too, and dropping '\r'
    // lets CRLF output match.
    lines.erase(std::remove(lines.begin(), lines.end(), '\r'), lines.end());
    EXPECT_NE(lines.find("\nBrindlecast|||Brindlecast\n"), std::string::npos) << after.Output;
}

TEST_F(Clients, OpeningASettingsFileStartsTheInstalledProgramWithIt)
{
    ASSERT_EQ(RegisterAndLink(), 1);
    std::string files = Scratch + "\\tsl-files";
    CreateDirectoryA(files.c_str(), NULL);
    std::string settings = files + "\\Window.tsl";
    std::string arguments = files + "\\arguments.txt";
    WriteBytes(settings, "[Window]\r\n");
    SetEnvironmentVariableA("TESSEL_ARGS_FILE", arguments.c_str());

    SHELLEXECUTEINFOA open = {};
    open.cbSize = sizeof open;
    // NOCLOSEPROCESS is needed to get hProcess back for the wait and the image-name query;
    // FLAG_NO_UI keeps a failed association from opening an error dialog.
    open.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    open.lpVerb = "open";
    open.lpFile = settings.c_str();
    open.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(ShellExecuteExA(&open)) << "error " << GetLastError();
    ASSERT_NE(open.hProcess, (HANDLE)NULL);
    EXPECT_EQ(WaitForSingleObject(open.hProcess, 15000), (DWORD)WAIT_OBJECT_0);
    char image[MAX_PATH * 2] = "";
    DWORD size = sizeof image;
    // The image is compared case-insensitively below, so a difference only in letter case still
    // passes.
    QueryFullProcessImageNameA(open.hProcess, 0, image, &size);
    CloseHandle(open.hProcess);

    EXPECT_EQ(lstrcmpiA(image, Program.c_str()), 0) << image;
    // Tessel.exe writes its arguments to the file named by TESSEL_ARGS_FILE. Getting exactly the
    // settings path back shows it arrived as one argument despite the space.
    EXPECT_EQ(ReadBytes(arguments), settings);
}

// reg.exe prints one line per value: four blanks, name, type and data, four blanks apart.
TEST_F(Clients, RegQueryReadsTheSameValues)
{
    ASSERT_EQ(RegisterAndLink(), 1);
    for (const InstalledValue &value : InstalledValues(Folder)) {
        std::string key = std::string(value.Root == HKEY_LOCAL_MACHINE ? "HKLM\\"
                                      : value.Root == HKEY_CURRENT_USER ? "HKCU\\"
                                                                        : "HKCR\\") + value.Key;
        // For example, a default REG_SZ value "x" becomes "\n    (Default)    REG_SZ    x\r\n".
        std::string line = std::string("\n    ") + (value.Name ? value.Name : "(Default)")
                           + (value.Type == REG_SZ ? "    REG_SZ    " + value.Text
                                                  : "    REG_DWORD    0x" + std::to_string(value.Number)) + "\r\n";
        SCOPED_TRACE(key + line);
        ProgramRun query = RunCaptured("reg.exe query \"" + key + "\"");
        ASSERT_TRUE(query.Finished);
        EXPECT_EQ(query.ExitCode, 0u);
        EXPECT_NE(query.Output.find(line), std::string::npos) << query.Output;
    }
}

static std::string UnixPath(const std::string &windowsPath)
{
    typedef char *(CDECL * UnixName)(const WCHAR *);
    // The export is looked up at run time; without it the function returns an empty path.
    UnixName unixName = (UnixName)(void *)GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    WCHAR wide[MAX_PATH * 2];
    if (!unixName)
        return "";
    MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH * 2);
    char *name = unixName(wide);
    std::string path = name ? name : "";
    // The returned name is freed from the process heap after being copied into a std::string.
    HeapFree(GetProcessHeap(), 0, name);
    return path;
}

// Wine starts a Linux program but gives back no process to wait for and
// passes no pipe on, so lnkinfo writes a file that appears whole when done.
static std::string RunLnkinfo(const std::string &shortcut, const std::string &report)
{
    // sh receives the shortcut as $0 and the report as $1; output goes to "$1.part" and is renamed
    // only when lnkinfo ends, so the report appears whole.
    std::string command = "Z:\\bin\\sh -c \"lnkinfo \\\"$0\\\" > \\\"$1.part\\\" 2>&1; mv \\\"$1.part\\\" \\\"$1\\\"\" \""
                          + UnixPath(shortcut) + "\" \"" + UnixPath(report) + "\"";
    STARTUPINFOA startup = { sizeof startup };
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(NULL, &command[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
        return "";
    // Nothing waits on these handles, so they are closed at once.
    if (process.hProcess) {
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    // The report is polled every 50 ms for at most 15000 ms, which is 300 checks.
    for (int waited = 0; !FileExists(report) && waited < 15000; waited += 50)
        Sleep(50);
    return ReadBytes(report);
}

// lnkinfo's "Name<tabs>: value" lines.
static std::map<std::string, std::string> FieldsOf(const std::string &report)
{
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start < report.size()) {
        size_t end = report.find('\n', start);
        if (end == std::string::npos)
            end = report.size();
        std::string line = report.substr(start, end - start);
        // For example, "\tLocal path\t\t: C:\x" splits at the first ": " into the name "Local
        // path" and the value "C:\x".
        size_t colon = line.find(": ");
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            name.erase(0, name.find_first_not_of("\t "));
            name.erase(name.find_last_not_of("\t ") + 1);
            // emplace keeps the first value when a name repeats.
            fields.emplace(name, line.substr(colon + 2));
        }
        start = end + 1;
    }
    return fields;
}

TEST_F(Clients, LnkinfoReadsTargetFolderAndDescription)
{
    ASSERT_TRUE(FileExists("Z:\\usr\\bin\\lnkinfo")) << "liblnk-utils is not installed";
    ASSERT_EQ(RegisterAndLink(), 1);
    std::string report = RunLnkinfo(ShortcutPath(CSIDL_STARTMENU), Scratch + "\\report.txt");
    ASSERT_NE(report, "") << "lnkinfo gave no report";

    std::map<std::string, std::string> fields = FieldsOf(report);
    // operator[] yields an empty string for a missing field, so an absent field fails as a
    // mismatch.
    EXPECT_EQ(fields["Local path"], Program) << report;
    EXPECT_EQ(fields["Working directory"], Folder + "\\");
    EXPECT_EQ(fields["Description"], "Shortcut to Tessel.exe");
    EXPECT_EQ(fields["Hot Key value"], "0");
    EXPECT_EQ(report.find("command line arguments"), std::string::npos);
    EXPECT_EQ(report.find("icon location"), std::string::npos);
}

// Explorer and open folders learn of a changed association through the
// shell's change notifications; a window registered for them hears it too.
TEST_F(Clients, ShellIsToldOfTheNewAssociation)
{
    // With no shortcut chosen, only the registration runs inside the listening window.
    SetupState.ShortcutChoice = SHORTCUT_NONE;
    int written = 0;
    // The lambda runs inside ShellHearsOfAssociations; written is captured by reference and
    // checked after it returns.
    EXPECT_TRUE(ShellHearsOfAssociations([&] { written = RegisterAndLink(); }));
    EXPECT_EQ(written, 1);
}
