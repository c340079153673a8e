// Reads the setup's switches: how the run goes, the install folder, the
// shortcut and the log; and lists them when asked or not understood.
#include "driver.h"
#include "../common/switches.h"

static const char PassiveSwitch[] = "P";
static const char ShortcutSwitch[] = "SHORTCUT";
static const char FolderSwitch[] = "D";
// In the order of FOR_ALL_USERS, FOR_CURRENT_USER.
static const char *const ScopeSwitches[] = { "ALLUSERS", "CURRENTUSER" };
// In the order of SHORTCUT_ALL_USERS, SHORTCUT_CURRENT_USER, SHORTCUT_NONE.
static const char *const ShortcutValues[] = { "all", "user", "none" };

// 1 + SHORTCUT_* for a value it names, in any case; 0 for anything else.
static BYTE ShortcutOf(const SWITCHTEXT *found)
{
    SWITCHTEXT value = { found->Value, found->ValueLength, 0, 0, 0 };

    for (BYTE i = 0; found->Value && i < ARRAY_LENGTH(ShortcutValues); i++)
        if (SwitchIs(&value, ShortcutValues[i]))
            return i + 1;
    return 0;
}

// /ALLUSERS or /CURRENTUSER: 0 for anything else, and for the one once the
// other was given.
static int TakeScope(const SWITCHTEXT *found)
{
    for (BYTE scope = 0; scope < ARRAY_LENGTH(ScopeSwitches); scope++)
        if (SwitchIs(found, ScopeSwitches[scope])) {
            if (SetupState.GivenScope && SetupState.GivenScope != scope + 1)
                return 0;
            SetupState.GivenScope = scope + 1;
            return 1;
        }
    return 0;
}

UINT ReadCommandLine(void)
{
    COMMANDLINE line;
    const char *at = BeginSwitches(&line);
    SWITCHTEXT found;
    int kind;

    // Known first, so that a quiet run shows nothing whatever follows.
    if (SwitchGiven(at, QuietSwitch))
        SetupState.RunMode = RUN_QUIET;
    while ((kind = ReadSwitch(&at, &found)) != SWITCH_END) {
        // The folder is the rest of the line, quotes and blanks included.
        if (found.Name && SwitchIs(&found, FolderSwitch)) {
            TakeRest(&at, &found);
            if (!CopyValue(SetupState.GivenFolder, sizeof SetupState.GivenFolder, &found)
                || (line.Wide && !WideValue(SetupState.GivenWideFolder, INSTALL_DIR_CHARS, &line, &found)))
                break;
            continue;
        }
        if (kind == SWITCH_MALFORMED)
            break;
        if (TakeSharedSwitch(&line, &found))
            continue;
        if (!found.Value && SwitchIs(&found, PassiveSwitch) && SetupState.RunMode != RUN_QUIET) {
            SetupState.RunMode = RUN_PASSIVE;
            continue;
        }
        if (SwitchIs(&found, ShortcutSwitch) && (SetupState.GivenShortcut = ShortcutOf(&found)) != 0)
            continue;
        if (!found.Value && TakeScope(&found))
            continue;
        break;   // /? among them
    }
    // Only an installation for all users has a shortcut for all users.
    if (SetupState.GivenScope == 1 + FOR_CURRENT_USER && SetupState.GivenShortcut == 1 + SHORTCUT_ALL_USERS)
        kind = SWITCH_MALFORMED;
    return SwitchesUnderstood(&line, kind) ? 0 : EXIT_COMMAND_LINE;
}

void ShowSwitches(void)
{
    char text[768];

    if (SetupState.RunMode == RUN_QUIET)
        return;
    LoadStringA(SetupState.Instance, IDS_SWITCHES, text, sizeof text);
    MessageBoxA(NULL, text, SetupTitle, MB_ICONINFORMATION);
}
