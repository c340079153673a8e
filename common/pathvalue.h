// Registry values that name a path, or a command whose program is a path,
// read in wide characters on Windows NT.
#ifndef COMMON_PATHVALUE_H
#define COMMON_PATHVALUE_H

#include <windows.h>

// A value that names a path, in `room` bytes by its ANSI form (AnsiPathOf):
// on Windows NT it is read in wide characters, and may name a folder whose
// characters the code page lacks. 1 when read and it has such a form.
int ReadKeyPath(HKEY key, const char *value, char *to, DWORD room);
// The program of a command value ("\"C:\...\x.exe\" tail"), the same way:
// what is between its quotes, or the whole command when it starts with none.
int ReadKeyCommandProgram(HKEY key, const char *value, char *to, DWORD room);

#endif
