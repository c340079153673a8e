// Resets the program's state record between in-process tests.
#include "setupstate.h"
#include "setup/state.h"
#include "install/journalwriter.h"
#include "driver/driver.h"
#include "install/install.h"
#include "sandbox.h"

void ResetSetupState()
{
    ZeroMemory(&SetupState, sizeof SetupState);
    SetupState.Instance = GetModuleHandleA(NULL);
}

void PutAgreementText(const std::string &text)
{
    SetupState.AgreementSize = text.size();
    SetupState.AgreementText = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    CopyMemory(GlobalLock(SetupState.AgreementText), text.c_str(), text.size() + 1);
    GlobalUnlock(SetupState.AgreementText);
}

void PrepareInstallState(const std::string &folder, DWORD platformId, DWORD majorVersion, BYTE shortcutChoice)
{
    ResetSetupState();
    SetupState.PlatformId = platformId;
    SetupState.MajorVersion = majorVersion;
    SetupState.ShortcutChoice = shortcutChoice;
    lstrcpynA(SetupState.InstallPath, folder.c_str(), INSTALL_DIR_CHARS);
}

UINT Journalled(HWND owner, const std::function<UINT()> &steps)
{
    UINT result;

    EXPECT_EQ(BeginJournal(SetupState.Scope, SetupState.InstallPath, SetupState.FolderMade, SetupState.PlatformId,
                           SetupState.MajorVersion), JOURNAL_BEGUN);
    result = steps();
    CommitInstallation(owner);
    return result;
}

void RemovePreviousInJournal(HWND owner)
{
    Journalled(owner, [owner] {
        RemovePreviousInstall(owner);
        return 0u;
    });
}

int RegisterAndLink()
{
    return !Journalled(NULL, [] {
        UINT failure = WriteRegistryEntries();
        return failure ? failure : CreateStartMenuShortcut(NULL);
    });
}

void StepTest::SetUp()
{
    ResetMachine();
    ResetSetupState();
    Before = CurrentDir();
    Scratch = MakeTestScratchDir();
}

void StepTest::TearDown()
{
    SetCurrentDirectoryA(Before.c_str());
    ResetMachine();
    ResetSetupState();
    DeleteTree(Scratch);
}
