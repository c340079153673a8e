// The shell's folders: a special folder's path, and the path an item list
// names, by the shell's calls bound at run time (shell32 4.0 and later).
#ifndef COMMON_SHELLFOLDERS_H
#define COMMON_SHELLFOLDERS_H

#include <windows.h>
#include <shlobj.h>

// The path of a shell special folder (CSIDL_*) in a buffer of MAX_PATH bytes.
// Returns 1 when found, 0 on any failure, a system without the shell's
// folder functions included (Windows NT 3.x).
int FindSpecialFolder(HWND owner, int csidl, char *path);
// The same of a known folder (Windows Vista and later), made when missing.
int FindKnownFolder(const GUID *folder, char *path);

// The shell's allocator, which frees the item lists the shell hands out;
// NULL when the shell has none. A list that could not be freed is never
// asked for.
IMalloc *ShellAllocator(void);
// The path an item list names, in wide characters, in a buffer of MAX_PATH;
// 0 when the shell has no wide call (the Windows 95 family) or the list
// names no folder or file of the file system.
int WidePathOfList(LPCITEMIDLIST list, WCHAR *path);

#endif
