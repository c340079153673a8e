// This program run again with an administrator's rights, when the run it
// is asked for needs them and the account runs without.
#ifndef COMMON_ELEVATE_H
#define COMMON_ELEVATE_H

#include <windows.h>

// Starts this very file again with the same arguments in the same folder,
// asking Windows for an administrator's rights (Windows Vista and later ask
// for consent or a password; Windows 2000 and XP offer another account),
// and waits for it to end. 1 with its exit code in *code; 0 when the rights
// were refused (*code ERROR_CANCELLED) or the copy could not be started
// (*code another error): nothing ran.
int RunElevated(DWORD *code);

#endif
