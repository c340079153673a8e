// The steps read and write the folders they are given, whatever folder is
// current: a decoy folder holding files of the same names is made current
// before each step and must come through untouched.
#include <gtest/gtest.h>
#include "install/install.h"
#include "support/fault.h"
#include "support/installation.h"
#include "support/sandbox.h"
#include "support/setupstate.h"

// Adds nothing to StepTest; the Scratch folder and the Before folder used below come from it.
class AnotherCurrentFolder : public StepTest {};

TEST_F(AnotherCurrentFolder, EveryStepUsesTheFoldersItIsGiven)
{
    // The media is staged apart from the decoy, old and new folders, so each step's real input has
    // a full path of its own that never points into the decoy.
    const std::string media = StageMedia(Scratch + "\\Media"), decoy = Scratch + "\\Decoy",
                      old = Scratch + "\\Old", fresh = Scratch + "\\New";
    for (const std::string &folder : { decoy, old, fresh })
        CreateDirectoryA(folder.c_str(), NULL);
    // The decoy's files would be refused (licence, digests) or moved.
    WriteBytes(decoy + "\\License.txt", "not the licence");
    for (const char *file : ShippedFiles)
        if (lstrcmpA(file, "License.txt") != 0)
            WriteBytes(decoy + "\\" + file, "not the product");
    WriteBytes(decoy + "\\Decoy.tsl", "not the user's settings");
    // The decoy's listing is taken before any step runs, so the final comparison fails on any file
    // a step adds, removes or moves there.
    const std::vector<std::string> decoyFiles = FilesIn(decoy);
    PutOldProductFiles(old);
    WriteBytes(old + "\\Kept.tsl", "the user's settings");
    // Old is recorded as an earlier installation, so the removal step below has a folder to remove
    // and a settings file, Kept.tsl, to move.
    RecordPreviousInstall(WithTerminator(old));

    char setupFolder[SETUP_FOLDER_ROOM];
    {
        // The swap lasts only for this block: FindSetupFolder must derive the setup folder from
        // the module path, the staged Setup.exe, and not from the decoy that is current.
        ModulePathSwap swap(media + "\\Setup.exe");
        ASSERT_TRUE(SetCurrentDirectoryA(decoy.c_str()));
        ASSERT_EQ(FindSetupFolder(setupFolder), 0u);
    }
    // Each step starts with the decoy current again, since an earlier step may have changed the
    // current folder.
    ASSERT_TRUE(SetCurrentDirectoryA(decoy.c_str()));
    ASSERT_EQ(LoadAgreementText(setupFolder), 0u);
    // A size read from the decoy's License.txt would differ from the shipped licence's size.
    EXPECT_EQ(SetupState.AgreementSize, ShippedLicense().size());
    // The agreement text is left to the caller once it is loaded, and is freed here.
    GlobalFree(SetupState.AgreementText);

    // The new folder is written straight into the state, so only the removal and copy steps run
    // against it.
    lstrcpyA(SetupState.InstallPath, fresh.c_str());
    ASSERT_TRUE(SetCurrentDirectoryA(decoy.c_str()));
    {
        BoxCapture boxes(IDYES);
        RemovePreviousInJournal(NULL);
        // BoxCapture answers each box with IDYES and keeps them, so the move of the settings files
        // is accepted.
        EXPECT_EQ(boxes.Boxes.size(), 1u) << "the question to move the settings files";
    }
    EXPECT_FALSE(DirExists(old));
    EXPECT_EQ(ReadBytes(fresh + "\\Kept.tsl"), "the user's settings");

    ASSERT_TRUE(SetCurrentDirectoryA(decoy.c_str()));
    EXPECT_EQ(Journalled(NULL, [&] { return CopyProductFiles(setupFolder); }), 0u);
    // Kept.tsl, moved in by the removal step, is named as the one file allowed beside the shipped
    // ones.
    ExpectShippedFiles(fresh, { "Kept.tsl" });

    // Checked last, after every step has run with the decoy current.
    EXPECT_EQ(FilesIn(decoy), decoyFiles);
    EXPECT_EQ(ReadBytes(decoy + "\\License.txt"), "not the licence");
    EXPECT_EQ(ReadBytes(decoy + "\\Decoy.tsl"), "not the user's settings");
}
