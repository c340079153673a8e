// Loads system DLLs by full path, hardens the DLL search and binds the shell's newer calls at run time.
#include "system.h"
#include "text.h"
#include <shlobj.h>

// The shell and the Restart Manager are loaded from the system folder when
// first needed and never freed: the shortcut's link object lives in the
// shell. The other two are the program's own imports, loaded before it starts.
static const char KernelDll[] = "kernel32.dll", AdvapiDll[] = "advapi32.dll", ShellDll[] = "shell32.dll",
                  RestartDll[] = "rstrtmgr.dll";

// Each call's name, in the order of BoundCall, one after another: a table
// of pointers would cost the uninstaller a page of its file. Its DLL is its
// group's.
static constexpr char BoundNames[] =
    "SetDefaultDllDirectories\0MoveFileExA\0GetTempPath2W\0GetFileInformationByHandle\0"
    "FindFirstFileW\0FindNextFileW\0MoveFileW\0GetModuleFileNameW\0"
    "GetShortPathNameW\0GetLongPathNameW\0GetTempPathW\0GetCommandLineW\0"
    "CreateDirectoryW\0CreateFileW\0GetFileAttributesW\0RemoveDirectoryW\0GetCurrentDirectoryW\0"
    "CreateBoundaryDescriptorW\0AddSIDToBoundaryDescriptor\0CreatePrivateNamespaceW\0OpenPrivateNamespaceW\0"
    "OpenProcessToken\0GetTokenInformation\0SetSecurityDescriptorControl\0SystemFunction036\0"
    "GetFileSecurityA\0SetFileSecurityA\0GetKernelObjectSecurity\0"
    "RegQueryValueExW\0RegSetValueExW\0"
    "SHGetSpecialFolderLocation\0SHGetPathFromIDListA\0SHGetPathFromIDListW\0SHGetMalloc\0"
    "SHChangeNotify\0SHGetKnownFolderIDList\0ShellExecuteExW\0"
    "RmStartSession\0RmRegisterResources\0RmGetList\0RmEndSession";
static constexpr int NamesIn(const char *names, int room)
{
    int count = 0;
    for (int i = 0; i < room; i++)
        count += names[i] == 0;
    return count;
}
static_assert(NamesIn(BoundNames, sizeof BoundNames) == BOUND_CALLS, "a name for every bound call");

// DLLs that system code (the theme engine, the shell, COM, the security and
// compatibility layers) loads by bare name after start-up. Without
// SetDefaultDllDirectories such a name is looked for in the program's folder
// first, so each is loaded from the system folder ahead of time, and later
// loads find it already there. A name the system lacks is simply not loaded.
static const char *const PreloadedLibraries[] = {
    "uxtheme.dll", "userenv.dll", "setupapi.dll", "apphelp.dll", "propsys.dll", "dwmapi.dll",
    "cryptbase.dll", "ntmarta.dll", "oleacc.dll", "clbcatq.dll", "version.dll", "msimg32.dll",
};

typedef BOOL(WINAPI *SetDefaultDllDirectoriesCall)(DWORD);
typedef void(WINAPI *ChangeNotifyCall)(LONG, UINT, LPCVOID, LPCVOID);

// Loads a DLL (a bare file name) from the system folder, never from the
// program's folder; its own dependencies are looked for there first too.
HMODULE LoadSystemLibrary(const char *name)
{
    char path[2 * MAX_PATH];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    HMODULE module;

    if (length == 0 || length >= MAX_PATH)
        return NULL;
    CopyText(CopyText(path + length, "\\"), name);
    // The altered search path looks for the DLL's own dependencies in its
    // folder first, not in the program's. Once SetDefaultDllDirectories is
    // in force Windows may refuse that flag as an invalid parameter; the
    // default directories then keep the dependencies to the system folder.
    module = LoadLibraryExA(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER)
        module = LoadLibraryExA(path, NULL, 0);
    return module;
}

int ReadWindowsVersion(OSVERSIONINFOA *version)
{
    version->dwOSVersionInfoSize = sizeof *version;
    return GetVersionExA(version);
}

// On Windows Vista, SetDefaultDllDirectories (from a later update) keeps
// CoCreateInstance from creating the shell's link object.
static int IsWindowsVista(void)
{
    OSVERSIONINFOA version;

    return ReadWindowsVersion(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion == 6
           && version.dwMinorVersion == 0;
}

FARPROC BoundFunction(BoundCall call)
{
    HMODULE module = call >= FIRST_RESTART_CALL ? LoadSystemLibrary(RestartDll)
                     : call >= FIRST_SHELL_CALL ? LoadSystemLibrary(ShellDll)
                                                : GetModuleHandleA(call >= FIRST_ADVAPI_CALL ? AdvapiDll : KernelDll);
    const char *name = BoundNames;

    for (int i = 0; i < call; i++)
        name += lstrlenA(name) + 1;
    return module ? GetProcAddress(module, name) : NULL;
}

void HardenDllSearch(void)
{
    SetDefaultDllDirectoriesCall setDefault =
        (SetDefaultDllDirectoriesCall)(void *)BoundFunction(CALL_SET_DEFAULT_DLL_DIRECTORIES);

    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    if (setDefault && !IsWindowsVista() && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return;
    for (const char *name : PreloadedLibraries)
        LoadSystemLibrary(name);
}

void NotifyAssociationsChanged(void)
{
    ChangeNotifyCall notify = (ChangeNotifyCall)(void *)BoundFunction(CALL_CHANGE_NOTIFY);

    if (notify)
        notify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, NULL, NULL);
}
