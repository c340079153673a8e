// Reads the switches both programs take, /S, /LOG=file and /?, from the wide command line where the ANSI one lost characters.
#include "switches.h"
#include "product.h"
#include "system.h"
#include "log.h"

typedef LPWSTR(WINAPI *CommandLineCall)(void);

// A wide character's bytes in the code page (at most 4): its own when it
// converts and converts back unchanged; else '?', which is no character a
// switch is read by, where a look-alike could be a backslash or a quote.
static int AnsiCharacter(WCHAR c, char *to)
{
    WCHAR back;
    int length = WideCharToMultiByte(CP_ACP, 0, &c, 1, to, 4, NULL, NULL);

    if (length == 0 || MultiByteToWideChar(CP_ACP, 0, to, length, &back, 1) != 1 || back != c) {
        *to = '?';
        return 1;
    }
    return length;
}

// Returns 0 for a line that converts exactly (the ANSI line is then read)
// or does not fit.
#define WIDE_LINE_CHARS 4096
static char AnsiLine[4 * WIDE_LINE_CHARS];
static const WCHAR *WideLine(void)
{
    CommandLineCall wideLine = (CommandLineCall)(void *)BoundFunction(CALL_GET_COMMAND_LINE_W);
    const WCHAR *line;
    int length = 0, exact = 1;

    if ((GetVersion() & 0x80000000) || !wideLine || !(line = wideLine()))
        return 0;
    for (int i = 0; line[i]; i++) {
        if (i == WIDE_LINE_CHARS - 1)
            return 0;
        int bytes = AnsiCharacter(line[i], AnsiLine + length);
        exact = exact && (bytes != 1 || AnsiLine[length] != '?' || line[i] == L'?');
        length += bytes;
    }
    AnsiLine[length] = 0;
    return exact ? 0 : line;
}

const char *BeginSwitches(COMMANDLINE *line)
{
    line->Wide = WideLine();
    line->Log[0] = 0;
    return line->Wide ? ArgumentsOf(AnsiLine) : CommandArguments();
}

int WideValue(WCHAR *to, int room, const COMMANDLINE *line, const SWITCHTEXT *found)
{
    const WCHAR *wide = line->Wide;
    char bytes[4];
    int offset = (int)(found->Value - AnsiLine), length = found->ValueLength, i = 0;

    while (offset > 0)
        offset -= AnsiCharacter(*wide++, bytes);
    while (length > 0 && i < room - 1) {
        length -= AnsiCharacter(*wide, bytes);
        to[i++] = *wide++;
    }
    to[i] = 0;
    return i > 0 && length <= 0;
}

int TakeSharedSwitch(COMMANDLINE *line, const SWITCHTEXT *found)
{
    if (!found->Value && SwitchIs(found, QuietSwitch))
        return 1;
    return !line->Log[0] && SwitchIs(found, LogSwitch) && CopyValue(line->Log, sizeof line->Log, found)
           && (!line->Wide || WideValue(line->WideLog, MAX_PATH, line, found));
}

int SwitchesUnderstood(const COMMANDLINE *line, int kind)
{
    return kind == SWITCH_END && (!line->Log[0] || (line->Wide ? OpenWideLog(line->WideLog) : OpenLog(line->Log)));
}
