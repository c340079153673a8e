// Runs this program again with an administrator's rights and passes its exit code on.
#include "elevate.h"
#include "system.h"

typedef DWORD(WINAPI *ModuleNameCall)(HMODULE, LPWSTR, DWORD);
typedef LPWSTR(WINAPI *CommandLineCall)(void);
typedef BOOL(WINAPI *ShellExecuteCall)(SHELLEXECUTEINFOW *);
typedef DWORD(WINAPI *CurrentFolderCall)(DWORD, LPWSTR);

// The arguments of a wide command line: after the program's own name,
// quoted or not, and the blanks that follow it.
static const WCHAR *WideArguments(const WCHAR *line)
{
    if (*line == L'"') {
        for (line++; *line && *line != L'"'; line++)
            ;
        if (*line)
            line++;
    } else {
        while (*line && *line != L' ' && *line != L'\t')
            line++;
    }
    while (*line == L' ' || *line == L'\t')
        line++;
    return line;
}

int RunElevated(DWORD *code)
{
    ModuleNameCall moduleName = (ModuleNameCall)(void *)BoundFunction(CALL_GET_MODULE_FILE_NAME_W);
    CommandLineCall commandLine = (CommandLineCall)(void *)BoundFunction(CALL_GET_COMMAND_LINE_W);
    ShellExecuteCall execute = (ShellExecuteCall)(void *)BoundFunction(CALL_SHELL_EXECUTE_EX_W);
    CurrentFolderCall currentFolder = (CurrentFolderCall)(void *)BoundFunction(CALL_GET_CURRENT_DIRECTORY_W);
    // The path of the very file that runs, and the folder a relative
    // /LOG= path was given against, whatever their names.
    static WCHAR program[MAX_PATH], folder[MAX_PATH];
    SHELLEXECUTEINFOW run = {};
    DWORD length;
    BOOL started;
    HRESULT com;

    *code = ERROR_CALL_NOT_IMPLEMENTED;
    if (!moduleName || !commandLine || !execute || !currentFolder
        || (length = moduleName(NULL, program, MAX_PATH)) == 0 || length >= MAX_PATH)
        return 0;
    length = currentFolder(MAX_PATH, folder);
    run.cbSize = sizeof run;
    run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    run.lpVerb = L"runas";
    run.lpFile = program;
    run.lpParameters = WideArguments(commandLine());
    run.lpDirectory = length != 0 && length < MAX_PATH ? folder : NULL;
    run.nShow = SW_SHOWNORMAL;
    // The shell may hand the request to extensions it starts through COM.
    com = CoInitialize(NULL);
    started = execute(&run);
    *code = GetLastError();
    if (SUCCEEDED(com))
        CoUninitialize();
    if (!started || !run.hProcess)
        return 0;
    WaitForSingleObject(run.hProcess, INFINITE);
    if (!GetExitCodeProcess(run.hProcess, code))
        *code = 1;
    CloseHandle(run.hProcess);
    return 1;
}
