// Reads registry values that name a path, or a command whose program is a path, in wide characters on Windows NT.
#include "pathvalue.h"
#include "keys.h"
#include "command.h"
#include "text.h"
#include "system.h"
#include "widefiles.h"

typedef LONG(WINAPI *QueryValueCall)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);

enum { VALUE_MISSING, VALUE_WIDE, VALUE_ANSI_ONLY };

// The value's text in `text` (WIDE_PATH_CHARS characters): VALUE_WIDE when
// read so, VALUE_ANSI_ONLY when only the ANSI read can have it.
static int ReadWideValue(HKEY key, const char *value, WCHAR *text)
{
    QueryValueCall query = (QueryValueCall)(void *)BoundFunction(CALL_REG_QUERY_VALUE_EX_W);
    WCHAR name[MAX_PATH];
    DWORD size = WIDE_PATH_CHARS * sizeof *text - sizeof *text, type = REG_NONE;
    LONG result;

    // Windows 95 has the wide call as a stand-in that fails as not there.
    // Only text is converted: a value of another type comes back as the
    // bytes it holds, which name a path only as ANSI text.
    if (!query || !MultiByteToWideChar(CP_ACP, 0, value, -1, name, MAX_PATH)
        || (result = query(key, name, NULL, &type, (BYTE *)text, &size)) == ERROR_CALL_NOT_IMPLEMENTED
        || (result == ERROR_SUCCESS && type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ))
        return VALUE_ANSI_ONLY;
    if (result != ERROR_SUCCESS)
        return VALUE_MISSING;
    text[size / sizeof *text] = 0;
    return VALUE_WIDE;
}

int ReadKeyPath(HKEY key, const char *value, char *to, DWORD room)
{
    WCHAR text[WIDE_PATH_CHARS];
    int read = ReadWideValue(key, value, text);

    if (read == VALUE_ANSI_ONLY)
        return ReadKeyText(key, value, to, room);
    return read == VALUE_WIDE && AnsiPathOf(to, room, text);
}

// The setup records the true name of a folder whose characters the code
// page lacks, which an ANSI read gives with '?' or look-alikes in their place.
int ReadKeyCommandProgram(HKEY key, const char *value, char *to, DWORD room)
{
    WCHAR text[WIDE_PATH_CHARS], *program = text, *end;
    int read = ReadWideValue(key, value, text);

    if (read == VALUE_ANSI_ONLY) {
        if (!ReadKeyText(key, value, to, room))
            return 0;
        CopyText(to, CommandProgram(to));
        return 1;
    }
    if (read != VALUE_WIDE)
        return 0;
    // Quoted, as the setup writes it, the program ends at the closing quote.
    if (*program == L'"') {
        for (end = ++program; *end && *end != L'"'; end++)
            ;
        *end = 0;
    }
    return AnsiPathOf(to, room, program);
}
