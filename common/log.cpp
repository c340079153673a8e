// Writes the log: each line goes to the file's end at once, so that a run
// that ends in the middle, or another run writing to the same file, loses
// nothing written before. A run, elevated more often than not, writes only
// to a file that is its own: never through a link, never into a file of
// other names or of another account.
#include "log.h"
#include "access.h"
#include "system.h"
#include <stdarg.h>

// 0 without a log: zero-initialised, it costs the programs no data section.
static HANDLE LogFile;

// New files tried beside a file that is not the log's: its name, a dot and
// a number. A name somebody has taken is passed over; past the last, the
// run goes on without a log.
#define FRESH_LOG_TRIES 16
// A name of MAX_PATH characters, a dot, two digits and the terminator.
#define FRESH_NAME_CHARS (MAX_PATH + 4)

typedef HANDLE(WINAPI *CreateFileCall)(const void *, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
typedef BOOL(WINAPI *FileInformationCall)(HANDLE, LPBY_HANDLE_FILE_INFORMATION);

// Why the file open by this handle is not the log's to write to; 0 when it is.
static const char *Refusal(HANDLE file)
{
    FileInformationCall read = (FileInformationCall)(void *)BoundFunction(CALL_GET_FILE_INFORMATION);
    BY_HANDLE_FILE_INFORMATION information;

    if (!read || !read(file, &information))
        return "it cannot be examined";
    // Every other name of the file, anywhere and anyone's, would get the lines too.
    if (information.nNumberOfLinks > 1)
        return "it has other names";
    // A link or a junction, opened as itself and left alone: what it leads
    // to may be anyone's.
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return "it is a link";
    // A file of the run's own account is one it could have made.
    if (!OwnedByTrusted(file, ProcessUser()))
        return "its owner is not trusted";
    return 0;
}

// The name with a dot and the number after it, in characters of the name's width.
static void *Numbered(BYTE *to, const void *path, int wide, int number)
{
    char tail[4];
    int bytes = wide ? 2 * lstrlenW((const WCHAR *)path) : lstrlenA((const char *)path);

    for (int i = 0; i < bytes; i++)
        to[i] = ((const BYTE *)path)[i];
    wsprintfA(tail, ".%d", number);
    for (int i = 0; i == 0 || tail[i - 1]; i++, bytes += 1 + wide) {
        to[bytes] = tail[i];
        if (wide)
            to[bytes + 1] = 0;
    }
    return to;
}

// 0 when the file cannot be opened at all; otherwise 1, with the log in the
// file named, or in a new one beside it whose first line says why, or none.
static int OpenBy(CreateFileCall create, const void *path, int wide)
{
    BYTE fresh[2 * FRESH_NAME_CHARS];
    DWORD version = GetVersion();
    int nt = !(version & 0x80000000);
    // Windows NT gives the owner to a handle that may read it. Links are
    // opened as themselves from Windows 2000 on; earlier versions have none
    // and do not know the flag.
    DWORD access = GENERIC_WRITE | (nt ? READ_CONTROL : 0),
          flags = FILE_ATTRIBUTE_NORMAL | (nt && LOBYTE(version) >= 5 ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE file = create(path, access, share, NULL, OPEN_ALWAYS, flags, NULL);
    const char *refusal;

    CloseLog();
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    // A file this run made is its own.
    if (GetLastError() != ERROR_ALREADY_EXISTS || !(refusal = Refusal(file))) {
        LogFile = file;
        return 1;
    }
    CloseHandle(file);
    // A deployment never fails for its log. Only a file made new is written:
    // a name already taken, by a file or a link, is passed over.
    for (int number = 1; number <= FRESH_LOG_TRIES; number++) {
        file = create(Numbered(fresh, path, wide, number), access, share, NULL, CREATE_NEW, flags, NULL);
        if (file != INVALID_HANDLE_VALUE) {
            LogFile = file;
            LogLine("Not written to the log named, as %s: this run's log is that name and .%d", refusal, number);
            break;
        }
    }
    return 1;
}

int OpenLog(const char *path)
{
    return OpenBy((CreateFileCall)(void *)CreateFileA, path, 0);
}

int OpenWideLog(const WCHAR *path)
{
    CreateFileCall create = (CreateFileCall)(void *)BoundFunction(CALL_CREATE_FILE_W);

    return create && OpenBy(create, path, 1);
}

void LogLine(const char *format, ...)
{
    // The time, the line as wvsprintfA makes it (1024 characters at most),
    // and the line's end.
    char line[20 + LOG_LINE_CHARS + 3];
    SYSTEMTIME now;
    DWORD written;
    va_list insert;
    int length;

    if (!LogFile)
        return;
    GetLocalTime(&now);
    length = wsprintfA(line, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth, now.wDay, now.wHour,
                       now.wMinute, now.wSecond);
    va_start(insert, format);
    length += wvsprintfA(line + length, format, insert);
    va_end(insert);
    // One line per event, whatever the texts inserted hold.
    for (int i = 0; i < length; i++)
        if (line[i] == '\r' || line[i] == '\n')
            line[i] = ' ';
    line[length++] = '\r';
    line[length++] = '\n';
    SetFilePointer(LogFile, 0, NULL, FILE_END);
    WriteFile(LogFile, line, length, &written, NULL);
}

void LogWindowsVersion(const OSVERSIONINFOA *version)
{
    LogLine("Windows %lu.%lu.%lu, platform %lu", version->dwMajorVersion, version->dwMinorVersion,
            version->dwBuildNumber & 0xFFFF, version->dwPlatformId);
}

void CloseLog(void)
{
    if (LogFile)
        CloseHandle(LogFile);
    LogFile = 0;
}
