// Every command line of docs/deploying.md, run by cmd as written there, with
// the test's setup folder and scratch folder in place of the guide's share
// and folders: each installs or removes Brindlecast, for all users or for
// the current user, and ends with 0.
#include "support/gui.h"
#include "support/unattended.h"
#include "support/uninstall_run.h"

struct GuideCommand {
    std::string Tag, Line;
};

// The blocks of the guide marked "<!-- run: tag -->", a line each.
static std::vector<GuideCommand> GuideCommands()
{
    std::vector<GuideCommand> commands;
    std::string text = ReadBytes(DEPLOYING_GUIDE), marker = "<!-- run: ";
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        size_t tagEnd = text.find(" -->", at), open = text.find("```cmd\n", at);
        size_t line = open + 7, end = text.find('\n', line);
        if (tagEnd == std::string::npos || open == std::string::npos || end == std::string::npos)
            break;
        commands.push_back({ text.substr(at + marker.size(), tagEnd - at - marker.size()), text.substr(line, end - line) });
    }
    return commands;
}

static std::string Replaced(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

static std::string Environment(const char *name)
{
    char value[MAX_PATH] = "";
    GetEnvironmentVariableA(name, value, sizeof value);
    return value;
}

class DeployingGuide : public FolderGuiTest {
protected:
    std::string ProgramFiles = Environment("ProgramFiles") + "\\Brindlecast";
    std::string UserPrograms = DefaultInstallFolder(FOR_CURRENT_USER);

    void TearDown() override
    {
        FolderGuiTest::TearDown();
        DeleteTree(ProgramFiles);
        DeleteTree(DefaultInstallFolder());
        DeleteTree(UserPrograms);
    }

    // Runs the line from a batch file in the folder, as a deployment agent
    // runs a command; returns cmd's exit code.
    int RunLine(const std::string &line, const std::string &folder)
    {
        std::string batch = Scratch + "\\command.cmd";
        WriteBytes(batch, "@echo off\r\n" + line + "\r\n");
        SetupRun run = StartProgram("cmd /c \"" + batch + "\"", folder);
        return WaitForExit(run, 60000);
    }

    // Runs the guide's lines for the scope's users (InstallScope), in the
    // guide's order: each install line from a machine without the product,
    // each removal line after the install line before it of the same scope.
    void RunLinesOf(int scope)
    {
        std::string media = Stage("deploying guide"), package = Scratch + "\\package";
        for (const char *folder : { "", "\\tools", "\\tools\\setup" })
            CreateDirectoryA((package + folder).c_str(), NULL);
        StageMedia(package + "\\tools\\setup");
        ASSERT_TRUE(CopyFileA((media + "\\Setup.exe").c_str(), (package + "\\tools\\setup\\Setup.exe").c_str(), FALSE))
            << GetLastError() << " " << media;
        std::string startupLog = Environment("WINDIR") + "\\Temp\\Brindlecast-install.log";
        std::string logonLog = Environment("TEMP") + "\\Brindlecast-install.log";
        const int all = FOR_ALL_USERS, user = FOR_CURRENT_USER;
        const struct {
            const char *Tag;
            int Scope;
            std::string Folder;      // where it installs; empty for a removal
            std::string RunIn;
            std::string RerunLog;    // a line run again must find the product and leave this log as it was
        } expected[] = {
            { "install", all, ProgramFiles, media },
            { "uninstall", all, "", media },
            { "install-user", user, UserPrograms, media },
            { "uninstall-user", user, "", media },
            { "install", all, ProgramFiles, media },
            { "uninstall", all, "", media },
            { "startup-script", all, ProgramFiles, media, startupLog },
            { "logon-script", user, UserPrograms, media, logonLog },
            { "logon-removal", user, "", media },
            { "winget-user", user, Scratch + "\\Brindle Cast", media },
            { "winget-user-progress", user, UserPrograms, media },
            { "winget-machine", all, Scratch + "\\Brindle Cast", media },
            { "winget-machine-progress", all, DefaultInstallFolder(), media },
            { "winget-silent", all, Scratch + "\\Brindle Cast", media },
            { "winget-progress", all, DefaultInstallFolder(), media },
            { "chocolatey", all, DefaultInstallFolder(), package },
        };
        std::vector<GuideCommand> commands = GuideCommands();
        ASSERT_EQ(commands.size(), std::size(expected));
        // The removal lines remove an installation from the default folder of its scope.
        std::string kept = scope == user ? UserPrograms : ProgramFiles;
        for (size_t i = 0; i < commands.size(); i++) {
            const auto &e = expected[i];
            ASSERT_EQ(commands[i].Tag, e.Tag);
            if (e.Scope != scope)
                continue;
            std::string line = Replaced(Replaced(commands[i].Line, "\\\\server\\share\\Brindlecast", media), "C:\\Apps",
                                        Scratch);
            SCOPED_TRACE(commands[i].Tag + ": " + line);
            if (e.Folder.empty()) {
                ASSERT_TRUE(FileExists(kept + "\\Uninstal.exe"));
                EXPECT_EQ(RunLine(line, e.RunIn), 0);
                EXPECT_TRUE(WaitForTempCopies());
                EXPECT_FALSE(DirExists(kept));
                ExpectNoRegistry();
                continue;
            }
            ResetMachine();
            EXPECT_EQ(RunLine(line, e.RunIn), 0);
            ExpectShippedFiles(e.Folder);
            // What the deployment tools detect the installation by, in its
            // scope's keys alone.
            ExpectInstalledRegistry(e.Folder, scope);
            if (!e.RerunLog.empty()) {
                // At the next start or logon it finds the program and runs
                // nothing: the log it shares with the install line gains no line.
                std::vector<std::string> before = LogLines(e.RerunLog);
                ASSERT_FALSE(before.empty());
                EXPECT_EQ(before.back(), "Exit code 0");
                EXPECT_EQ(RunLine(line, e.RunIn), 0);
                EXPECT_EQ(LogLines(e.RerunLog), before);
            }
            if (e.Folder != kept)
                DeleteTree(e.Folder);
        }
    }
};

TEST_F(DeployingGuide, EveryLineForAllUsersRunsAsWritten)
{
    RunLinesOf(FOR_ALL_USERS);
}

TEST_F(DeployingGuide, EveryLineForTheCurrentUserRunsAsWritten)
{
    RunLinesOf(FOR_CURRENT_USER);
}
