// Names another account has taken before a quiet run of either program: the
// log's, by a link to a file of its own. It is not written to, and the run
// does its work.
#include "support/uninstall_run.h"
#include "support/installation.h"
#include "support/sandbox.h"
#include "support/unattended.h"
#include "common/messages.h"
#include "setup/state.h"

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
