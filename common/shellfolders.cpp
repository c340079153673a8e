// Finds the shell's special folders and the paths its item lists name, by its calls bound at run time.
#include "shellfolders.h"
#include "system.h"
#include "widefiles.h"

typedef HRESULT(WINAPI *SpecialFolderLocationCall)(HWND, int, LPITEMIDLIST *);
typedef BOOL(WINAPI *PathFromIDListCall)(LPCITEMIDLIST, LPSTR);
typedef BOOL(WINAPI *WidePathFromIDListCall)(LPCITEMIDLIST, LPWSTR);
typedef HRESULT(WINAPI *GetMallocCall)(IMalloc **);
typedef HRESULT(WINAPI *KnownFolderListCall)(REFGUID, DWORD, HANDLE, LPITEMIDLIST *);

IMalloc *ShellAllocator(void)
{
    GetMallocCall getMalloc = (GetMallocCall)(void *)BoundFunction(CALL_GET_MALLOC);
    IMalloc *allocator;

    return getMalloc && SUCCEEDED(getMalloc(&allocator)) ? allocator : NULL;
}

int WidePathOfList(LPCITEMIDLIST list, WCHAR *path)
{
    WidePathFromIDListCall pathFromList = (WidePathFromIDListCall)(void *)BoundFunction(CALL_PATH_FROM_ID_LIST_W);

    return pathFromList && pathFromList(list, path);
}

// The path of an item list the shell gave, which is then freed.
static int PathOfGivenList(LPITEMIDLIST list, char *path)
{
    PathFromIDListCall pathFromList = (PathFromIDListCall)(void *)BoundFunction(CALL_PATH_FROM_ID_LIST);
    WCHAR wide[MAX_PATH];
    IMalloc *allocator;
    int found;

    // Windows NT gives the folder exactly only in wide characters (a user
    // name the code page lacks); Windows 95 has no wide form.
    if (WidePathOfList(list, wide))
        found = AnsiPathOf(path, MAX_PATH, wide);
    else
        found = pathFromList(list, path) != 0;
    if ((allocator = ShellAllocator()) != NULL) {
        allocator->Free(list);
        allocator->Release();
    }
    return found;
}

// The path's call and the allocator, or no list is asked for: one that
// could not be freed would be lost.
static int CanFindFolders(void)
{
    return BoundFunction(CALL_PATH_FROM_ID_LIST) && BoundFunction(CALL_GET_MALLOC);
}

int FindSpecialFolder(HWND owner, int csidl, char *path)
{
    SpecialFolderLocationCall location = (SpecialFolderLocationCall)(void *)BoundFunction(CALL_SPECIAL_FOLDER_LOCATION);
    LPITEMIDLIST list = NULL;

    if (!location || !CanFindFolders() || FAILED(location(owner, csidl, &list)) || !list)
        return 0;
    return PathOfGivenList(list, path);
}

int FindKnownFolder(const GUID *folder, char *path)
{
    KnownFolderListCall known = (KnownFolderListCall)(void *)BoundFunction(CALL_KNOWN_FOLDER_LIST);
    LPITEMIDLIST list = NULL;

    // Made when missing, as Windows makes it for the first program that asks.
    if (!known || !CanFindFolders() || FAILED(known(*folder, KF_FLAG_CREATE, NULL, &list)) || !list)
        return 0;
    return PathOfGivenList(list, path);
}
