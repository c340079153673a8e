// The switches both programs take: /S, /LOG=file and /?, read from the
// command line's wide form where its ANSI form lost characters.
#ifndef COMMON_SWITCHES_H
#define COMMON_SWITCHES_H

#include <windows.h>
#include "command.h"

// The command line as it is read, and the shared switches found in it.
struct COMMANDLINE {
    const WCHAR *Wide;   // the wide line when the ANSI one lost characters; 0 otherwise
    char Log[MAX_PATH];
    WCHAR WideLog[MAX_PATH];
};

// Starts reading the program's command line; returns where its switches
// start. On Windows NT a line with characters the code page lacks is read
// from its wide form, each character converted by itself, so that a
// switch's value can be found in the wide line at the same characters.
const char *BeginSwitches(COMMANDLINE *line);
// Takes a /S without a value, or the first /LOG=file; 0 for any other
// switch, /? among them.
int TakeSharedSwitch(COMMANDLINE *line, const SWITCHTEXT *found);
// After the last switch read, of that kind: 1 when the line was understood
// whole and the log it names, if any, is open. A path read from a line that
// is not understood may be anything: no log is opened for it.
int SwitchesUnderstood(const COMMANDLINE *line, int kind);
// A value's wide text, when line->Wide is set: the characters of the wide
// line that the value's bytes came from, in `room` characters; 0 when it
// does not fit or is empty.
int WideValue(WCHAR *to, int room, const COMMANDLINE *line, const SWITCHTEXT *found);

#endif
