// Finds the shell's special folders and the paths its item lists name, by its calls bound at run time.
#include "shellfolders.h"
#include "system.h"
#include "widefiles.h"

typedef HRESULT(WINAPI *SpecialFolderLocationCall)(HWND, int, LPITEMIDLIST *);
typedef BOOL(WINAPI *PathFromIDListCall)(LPCITEMIDLIST, LPSTR);
typedef BOOL(WINAPI *WidePathFromIDListCall)(LPCITEMIDLIST, LPWSTR);
typedef HRESULT(WINAPI *GetMallocCall)(IMalloc **);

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

int FindSpecialFolder(HWND owner, int csidl, char *path)
{
    SpecialFolderLocationCall location = (SpecialFolderLocationCall)(void *)BoundFunction(CALL_SPECIAL_FOLDER_LOCATION);
    PathFromIDListCall pathFromList = (PathFromIDListCall)(void *)BoundFunction(CALL_PATH_FROM_ID_LIST);
    WCHAR wide[MAX_PATH];
    LPITEMIDLIST list = NULL;
    IMalloc *allocator;
    int found;

    // All three or none: a list that could not be freed is not asked for.
    if (!location || !pathFromList || !BoundFunction(CALL_GET_MALLOC))
        return 0;
    if (FAILED(location(owner, csidl, &list)) || !list)
        return 0;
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
