// For whom the run installs: by its switches, the account's rights and the Windows version.
#include "driver.h"
#include "../common/access.h"
#include "../common/elevate.h"
#include "../common/system.h"

UINT ChooseScope(DWORD *elevatedExit)
{
    OSVERSIONINFOA version;
    int rights;

    SetupState.Scope = FOR_ALL_USERS;
    // Before Windows 2000 there is one installation, for all users, as
    // there always was.
    if (!ReadWindowsVersion(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_NT || version.dwMajorVersion < 5)
        return SetupState.GivenScope == 1 + FOR_CURRENT_USER ? IDS_NO_USER_SCOPE : 0;
    if (SetupState.GivenScope == 1 + FOR_CURRENT_USER) {
        SetupState.Scope = FOR_CURRENT_USER;
        return 0;
    }
    if ((rights = AccountRights()) == RIGHTS_ADMINISTRATOR)
        return 0;
    // A user who asked for nothing else installs alone: no box asks for an
    // administrator's password that the user has no reason to know.
    if (rights == RIGHTS_STANDARD && !SetupState.GivenScope && SetupState.GivenShortcut != 1 + SHORTCUT_ALL_USERS) {
        SetupState.Scope = FOR_CURRENT_USER;
        return 0;
    }
    LogLine("Asking for an administrator's rights to install for all users");
    if (RunElevated(elevatedExit))
        return RUN_ELEVATED;
    // Refused is 1223; a copy that Windows could not start (a drive mapped
    // only for the account that asked) says why here.
    LogLine("Not given: error %lu", *elevatedExit);
    return IDS_ELEVATION_REFUSED;
}
