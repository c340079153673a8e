// Where the running program lies, what lies beside it, and whether two folders are one.
#ifndef COMMON_FOLDERS_H
#define COMMON_FOLDERS_H

#include <windows.h>

// How a program's path was asked for: read whole, or why not.
enum ProgramPathAnswer { PROGRAM_PATH_READ, PROGRAM_PATH_FAILED, PROGRAM_PATH_TOO_LONG, PROGRAM_PATH_NO_ANSI_FORM };

// The system's call for a module's path in wide characters, bound at run
// time: Windows 95 has it only as a stand-in that fails.
typedef DWORD(WINAPI *ModuleNameCall)(HMODULE, LPWSTR, DWORD);
ModuleNameCall WideModuleNameCall(void);
// Asks for a module's path in `room` characters of `to`: wide ones through
// `wideName` when given, ANSI ones otherwise. PROGRAM_PATH_READ with the
// path ended, PROGRAM_PATH_TOO_LONG when it was cut to the buffer,
// PROGRAM_PATH_FAILED when the call gave nothing.
int AskModulePath(HMODULE module, ModuleNameCall wideName, void *to, DWORD room);

// The running program's path in `room` bytes, by its ANSI form (AnsiPathOf)
// on Windows NT. Returns its length, or 0 when it cannot be had whole or has
// no ANSI form, and then in *why, when given, which: a path the wide call
// gives that is too long for the program or has no ANSI form is
// PROGRAM_PATH_NO_ANSI_FORM.
DWORD ProgramPath(char *to, DWORD room, int *why);

// The folder of the running program with its trailing backslash, so that a
// program in a drive root gives "C:\" and never "C:" (which would name the
// drive's current folder). Returns 0 when the path cannot be had whole.
int ProgramFolder(char *to, DWORD room);

// Windows 2000 and later load DLLs from "<program path>.local", a file or a
// folder beside the program, in place of those the program names, even by
// full path: whoever can write there chooses the program's system DLLs.
// Fills `to` (LOCAL_REDIRECT_ROOM bytes) with that path and returns where
// its file name starts when it exists; 0 when it does not, or when the
// program's path cannot be had whole.
inline constexpr char LocalRedirectSuffix[] = ".local";
#define LOCAL_REDIRECT_ROOM (2 * MAX_PATH + sizeof LocalRedirectSuffix)
const char *LocalRedirection(char *to);

// A drive letter, a colon and a backslash: the form of every folder the
// setup accepts. Anything else would be read against the current folder.
int HasDrivePrefix(const char *text);

// The longest folder compared, with its terminator: a file's folder in the
// longest install folder, as a journal's record holds it.
#define COMPARED_FOLDER_ROOM (3 * MAX_PATH + 2)

// A folder written another way (other case, "..", "/", doubled or trailing
// backslashes, short names) is still the same folder. Returns 1 when a and b
// name one folder. Each is at most COMPARED_FOLDER_ROOM - 1 characters.
int SameFolder(const char *a, const char *b);

#endif
