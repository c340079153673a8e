// The driver: the entry point and the order of the run, and the start-up checks.
#ifndef DRIVER_H
#define DRIVER_H

#include "../setup/state.h"

// 0 on Windows 95 and later and Windows NT 3.5 and later; records the
// platform and its major version whatever it is.
UINT CheckWindowsVersion(void);

// The switches, into RunMode, GivenFolder and GivenShortcut, the log opened
// when one is named; 0, or EXIT_COMMAND_LINE when the line asks for the list
// of switches or is not understood. ShowSwitches lists them, in a box that a
// quiet run does not show.
UINT ReadCommandLine(void);
void ShowSwitches(void);

// For whom the run installs, into SetupState.Scope: 0 to go on; the
// message of what ends the run (IDS_NO_USER_SCOPE, IDS_ELEVATION_REFUSED);
// or RUN_ELEVATED once a copy of this program with an administrator's
// rights did the run, its exit code in *elevatedExit. Before anything
// shows: the copy's backdrop is the only one.
#define RUN_ELEVATED 3
UINT ChooseScope(DWORD *elevatedExit);

// The installation is done: what went aside goes, and with it the earlier
// installation's folder, or a box says why that folder stays.
void CommitInstallation(HWND owner);

extern "C" void WINAPI RunSetup(void);

#endif
