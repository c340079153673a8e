// The product files, the setup folder, an earlier installation and the
// layout an installation is expected to leave.
#include "setupstate.h"
#include "installation.h"
#include "sandbox.h"
#include "fault.h"
#include "access_answers.h"
#include "install/install.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <shlobj.h>
#include <sddl.h>

const char *const ProductFileNames[10] = {
    "License.txt", "Order.txt", "Tessel.exe", "Tessel.hlp", "Tessel.cnt", "Uninstal.exe",
    "Readme.txt", "Log.txt", "Tessel.gid", "Tessel.fts",
};
const char *const ShippedFiles[7] = {
    "License.txt", "Order.txt", "Tessel.exe", "Tessel.hlp", "Tessel.cnt", "Uninstal.exe", "Readme.txt",
};

static void StageFile(const std::string &folder, const char *file)
{
    // Both paths go through DeepPath, and FALSE lets the copy overwrite a file already there; the
    // copy's result is not checked, so a missing source only shows up later when the files are
    // compared.
    CopyFileW(DeepPath(std::string(SETUP_MEDIA_DIR) + "\\" + file).c_str(), DeepPath(folder + "\\" + file).c_str(),
              FALSE);
}

std::string StageMedia(const std::string &folder)
{
    // The folder is made before any copy, because CopyFileW does not create missing folders.
    CreateDeepFolder(folder);
    for (const char *file : ShippedFiles)
        StageFile(folder, file);
    return folder;
}

// The folder is made from its wide name, so its real name may hold characters the ANSI code page
// lacks, and then handed on by its short form, which is ANSI-safe.
std::string StageMediaByShortForm(const std::wstring &folder)
{
    WCHAR shortForm[MAX_PATH] = L"";
    // GetShortPathNameW only answers for a path that exists, so the folder must be made first;
    // only this one level is made.
    CreateDirectoryW(folder.c_str(), NULL);
    EXPECT_NE(GetShortPathNameW(folder.c_str(), shortForm, MAX_PATH), 0u) << "no short form";
    return StageMedia(AnsiText(shortForm));
}

std::string StageSetupFolder(const std::string &name)
{
    // The folder's position in the staged files is the same as StageMedia's; Setup.exe is added
    // afterwards, so ExpectShippedFiles on this folder needs "Setup.exe" as an extra name.
    std::string folder = StageMedia(MakeScratchDir(name));
    StageFile(folder, "Setup.exe");
    return folder;
}

std::string StageDeepSetupFolder(const std::string &name, size_t length)
{
    std::string folder = StageMedia(MakeDeepFolder(MakeScratchDir(name), length));
    StageFile(folder, "Setup.exe");
    return folder;
}

std::string ShippedLicense()
{
    return ReadBytes(std::string(SETUP_MEDIA_DIR) + "\\License.txt");
}

// Each byte is read as unsigned char, so bytes above 127 add 128 to 255 rather than a negative
// amount; for example "AB" gives 65 + 66 = 131.
DWORD ByteSum(const std::string &bytes)
{
    DWORD sum = 0;
    for (unsigned char byte : bytes)
        sum += byte;
    return sum;
}

void ExpectShippedFiles(const std::string &folder, std::vector<std::string> extra)
{
    // The extra names start the list, and each shipped name is appended while its content is
    // checked.
    std::vector<std::string> expected(extra);
    for (const char *name : ShippedFiles) {
        expected.push_back(name);
        // Compared as a whole: a byte dump of a program helps nobody.
        EXPECT_TRUE(ReadBytes(folder + "\\" + name) == ReadBytes(std::string(SETUP_MEDIA_DIR) + "\\" + name))
            << name << " in " << folder << " differs from the shipped file";
    }
    // Sorting lets callers give the extra names in any order before the list is compared with
    // FilesIn.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(folder), expected) << folder;
}

const char MakerKey[] = "SOFTWARE\\Tarnwicke";
const char ProductKey[] = "SOFTWARE\\Tarnwicke\\Brindlecast";
const char VersionKey[] = "SOFTWARE\\Tarnwicke\\Brindlecast\\1.26";
const char CurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char AppPathsEntryKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Tessel.exe";
const char UninstallEntryKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brindlecast";
const char UserMakerKey[] = "Software\\Tarnwicke";
const char UserSettingsKey[] = "Software\\Tarnwicke\\Brindlecast\\Settings";
// The machine's file associations, which HKEY_CLASSES_ROOT shows merged
// with the current user's.
#define MACHINE_CLASSES "Software\\Classes\\"
// This is relative to a classes root, without the MACHINE_CLASSES prefix, so that ExpectNoRegistry
// can look it up under HKEY_CLASSES_ROOT.
const char FileTypeKey[] = "Brindlecast";
const char OpenCommandKey[] = "Brindlecast\\shell\\open\\command";

// The keys of the machine's entries and of the association: the machine's
// for all users; the same paths below the user's own root for the user.
std::vector<InstalledValue> InstalledValues(const std::string &folder, int scope)
{
    // The two command lines are quoted: a folder with spaces must not make
    // Windows start a program named by its first word.
    const std::string program = folder + "\\Tessel.exe", uninstaller = "\"" + folder + "\\Uninstal.exe\"";
    // The scope picks the root through ScopeRoot; the two window-position values stay under
    // HKEY_CURRENT_USER whatever the scope.
    const HKEY root = ScopeRoot(scope);
    // Text applies only to REG_SZ entries and Number only to REG_DWORD ones. For example, with
    // folder "C:\P F" the quiet uninstall string is "\"C:\P F\Uninstal.exe\" /S", and the folder
    // appears once in each string that names it.
    return {
        { root, AppPathsEntryKey, "Path", REG_SZ, folder, 0 },
        { root, AppPathsEntryKey, NULL, REG_SZ, program, 0 },
        { root, UninstallEntryKey, "DisplayName", REG_SZ, "Brindlecast", 0 },
        { root, UninstallEntryKey, "UninstallString", REG_SZ, uninstaller, 0 },
        { root, UninstallEntryKey, "DisplayVersion", REG_SZ, "1.26", 0 },
        { root, UninstallEntryKey, "Publisher", REG_SZ, "Tarnwicke", 0 },
        { root, UninstallEntryKey, "DisplayIcon", REG_SZ, program, 0 },
        { root, UninstallEntryKey, "InstallLocation", REG_SZ, folder, 0 },
        { root, UninstallEntryKey, "QuietUninstallString", REG_SZ, uninstaller + " /S", 0 },
        { root, UninstallEntryKey, "NoModify", REG_DWORD, "", 1 },
        { root, UninstallEntryKey, "NoRepair", REG_DWORD, "", 1 },
        { HKEY_CURRENT_USER, UserSettingsKey, "WindowLeft", REG_DWORD, "", 0 },
        { HKEY_CURRENT_USER, UserSettingsKey, "WindowTop", REG_DWORD, "", 0 },
        { root, MACHINE_CLASSES ".tsl", NULL, REG_SZ, "Brindlecast", 0 },
        { root, MACHINE_CLASSES "Brindlecast", NULL, REG_SZ, "Brindlecast File", 0 },
        { root, MACHINE_CLASSES "Brindlecast\\DefaultIcon", NULL, REG_SZ, program, 0 },
        { root, MACHINE_CLASSES "Brindlecast\\shell\\open\\command", NULL, REG_SZ,
          "\"" + program + "\" %1", 0 },
    };
}

std::vector<InstalledKey> InstalledKeys(int scope)
{
    // The counts below match InstalledValues: the Uninstall entry holds 9 values, from DisplayName
    // to NoRepair. The Brindlecast class key holds 2 subkeys (DefaultIcon and shell) and 1 value.
    const HKEY root = ScopeRoot(scope);
    // For the user alone the version key is the user's product key's too.
    const DWORD userProducts = scope == FOR_CURRENT_USER ? 2 : 1;
    return {
        { root, MakerKey, 1, 0 },
        { root, ProductKey, userProducts, 0 },
        { root, VersionKey, 0, 0 },
        { root, AppPathsEntryKey, 0, 2 },
        { root, UninstallEntryKey, 0, 9 },
        { HKEY_CURRENT_USER, UserMakerKey, 1, 0 },
        { HKEY_CURRENT_USER, "Software\\Tarnwicke\\Brindlecast", userProducts, 0 },
        { HKEY_CURRENT_USER, UserSettingsKey, 0, 2 },
        { root, MACHINE_CLASSES ".tsl", 0, 1 },
        { root, MACHINE_CLASSES "Brindlecast", 2, 1 },
        { root, MACHINE_CLASSES "Brindlecast\\DefaultIcon", 0, 1 },
        { root, MACHINE_CLASSES "Brindlecast\\shell", 1, 0 },
        { root, MACHINE_CLASSES "Brindlecast\\shell\\open", 1, 0 },
        { root, MACHINE_CLASSES "Brindlecast\\shell\\open\\command", 0, 1 },
    };
}

void ExpectStoredString(HKEY root, const std::string &key, const char *value, const std::string &text)
{
    // The trace names the key and value in every failure below, and "(default)" stands for the
    // NULL name.
    SCOPED_TRACE(key + " : " + (value ? value : "(default)"));
    RegValue found = ReadRegValue(root, key, value);
    // ASSERT stops here when the value is missing, so the size and data checks never read an empty
    // result.
    ASSERT_TRUE(found.Found);
    EXPECT_EQ(found.Type, (DWORD)REG_SZ);
    // The size counts exactly one terminator: "1.26" must be stored as 5 bytes, and a second zero
    // would make it 6.
    EXPECT_EQ(found.Size, text.size() + 1);
    EXPECT_EQ(found.Data, text + '\0');
}

void ExpectInstalledRegistry(const std::string &folder, int scope)
{
    // String values go to ExpectStoredString; all the others are REG_DWORD and are checked here.
    for (const InstalledValue &expected : InstalledValues(folder, scope)) {
        if (expected.Type == REG_SZ) {
            ExpectStoredString(expected.Root, expected.Key, expected.Name, expected.Text);
            continue;
        }
        // Every non-string entry has a name, so concatenating expected.Name never meets NULL here.
        SCOPED_TRACE(expected.Key + " : " + expected.Name);
        RegValue found = ReadRegValue(expected.Root, expected.Key, expected.Name);
        EXPECT_EQ(found.Type, expected.Type);
        // The DWORD is read through Data only after its size has been asserted to be 4 bytes; a
        // failed ASSERT leaves the whole function.
        ASSERT_EQ(found.Size, 4u);
        // The user's window position may hold any number left over from an earlier use, so only
        // its type and size are checked.
        if (expected.Key != UserSettingsKey) {
            EXPECT_EQ(*(const DWORD *)found.Data.data(), expected.Number);
        }
    }
    for (const InstalledKey &key : InstalledKeys(scope)) {
        SCOPED_TRACE(key.Key);
        HKEY opened;
        DWORD subkeys = 0, values = 0;
        // Each key must open; a failure ends the whole check, because the counts below would mean
        // nothing.
        ASSERT_EQ(RegOpenKeyExA(key.Root, key.Key, 0, KEY_READ, &opened), ERROR_SUCCESS);
        EXPECT_EQ(RegQueryInfoKeyA(opened, NULL, NULL, NULL, &subkeys, NULL, NULL, &values, NULL, NULL, NULL, NULL),
                  ERROR_SUCCESS);
        RegCloseKey(opened);
        // These are counts of a key's own subkeys and values only, so an extra value or subkey
        // anywhere in the layout makes one of them fail.
        EXPECT_EQ(subkeys, key.Subkeys);
        EXPECT_EQ(values, key.Values);
    }
    // Nothing of the installation is the other scope's: the user's own
    // defaults are the only keys below the user's root for all users.
    const HKEY other = ScopeRoot(scope == FOR_ALL_USERS ? FOR_CURRENT_USER : FOR_ALL_USERS);
    // The other scope must hold neither the machine entries nor the association, whichever of the
    // two the installation used.
    for (const char *key : { AppPathsEntryKey, UninstallEntryKey, VersionKey, MACHINE_CLASSES ".tsl",
                             MACHINE_CLASSES "Brindlecast" })
        EXPECT_FALSE(KeyExists(other, key)) << key;
    if (scope == FOR_CURRENT_USER) {
        // An installation for the current user must not even create the maker key on the machine.
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, MakerKey));
    }
}

void ExpectWideInstalledRegistry(const std::wstring &folder, int scope)
{
    // This one-byte text is passed in as the folder, so that the position where each value names
    // the folder can be found and the wide folder put there.
    static const char Marker[] = "\x01";
    for (const InstalledValue &expected : InstalledValues(Marker, scope)) {
        size_t at = expected.Text.find(Marker);
        // Values that never name the folder, and every REG_DWORD, are skipped here.
        if (expected.Type != REG_SZ || at == std::string::npos)
            continue;
        SCOPED_TRACE(expected.Key + " : " + (expected.Name ? expected.Name : "(default)"));
        // Only the first occurrence of the marker is replaced, which is enough because each value
        // names the folder at most once.
        std::wstring text = WideText(expected.Text.substr(0, at)) + folder + WideText(expected.Text.substr(at + 1));
        HKEY key;
        WCHAR data[2048] = L"";
        // The size starts at the buffer's full byte count, and RegQueryValueExW replaces it with
        // the number of bytes it stored.
        DWORD type = REG_NONE, size = sizeof data;
        ASSERT_EQ(RegOpenKeyExW(expected.Root, WideText(expected.Key).c_str(), 0, KEY_QUERY_VALUE, &key),
                  ERROR_SUCCESS);
        LONG read = RegQueryValueExW(key, expected.Name ? WideText(expected.Name).c_str() : NULL, NULL, &type,
                                     (BYTE *)data, &size);
        RegCloseKey(key);
        ASSERT_EQ(read, ERROR_SUCCESS);
        EXPECT_EQ(type, (DWORD)REG_SZ);
        // The size must count one wide terminator: a 10-character text is 22 bytes.
        EXPECT_EQ(size, (text.size() + 1) * sizeof(WCHAR));
        EXPECT_EQ(std::wstring(data), text);
    }
}

void ExpectNoRegistry()
{
    // Both roots are checked, so the layout of either scope counts as present.
    for (HKEY root : { HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER }) {
        EXPECT_FALSE(KeyExists(root, MakerKey));
        EXPECT_FALSE(KeyExists(root, AppPathsEntryKey));
        EXPECT_FALSE(KeyExists(root, UninstallEntryKey));
    }
    // HKEY_CLASSES_ROOT merges the machine's classes with the user's, so these two lookups cover
    // the association of both scopes.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ".tsl"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, FileTypeKey));
}

std::string DefaultInstallFolder(int scope)
{
    if (scope == FOR_CURRENT_USER) {
        char local[MAX_PATH] = "";
        // If LOCALAPPDATA is unset, the buffer stays empty and the result is the relative
        // "\Programs\Brindlecast".
        GetEnvironmentVariableA("LOCALAPPDATA", local, sizeof local);
        return std::string(local) + "\\Programs\\Brindlecast";
    }
    RegValue programs = ReadRegValue(HKEY_LOCAL_MACHINE, CurrentVersionKey, "ProgramFilesDir");
    // Going through c_str() stops at the first zero, dropping the terminator the registry stores
    // with the value.
    return std::string(programs.Data.c_str()) + "\\Brindlecast";
}

void RecordPreviousInstall(const std::string &pathBytes, bool makerKey)
{
    HKEY key;
    if (makerKey) {
        // The results of the create calls are not checked, and the handle is closed straight away
        // because only the key's existence matters.
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, MakerKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL);
        RegCloseKey(key);
    }
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, AppPathsEntryKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL);
    // A zero right after the bytes would make the registry count it in, as
    // Windows NT does for callers that forgot the terminator.
    std::string guarded = pathBytes + "#";
    // The size given is the caller's byte count, so the "#" lies past the data and is never
    // stored; a path made by WithTerminator brings its own zero inside that count.
    RegSetValueExA(key, "Path", 0, REG_SZ, (const BYTE *)guarded.data(), pathBytes.size());
    RegCloseKey(key);
}

void LockMakerKey()
{
    HKEY key;
    PSECURITY_DESCRIPTOR security;
    // The key is created or opened with full access before its DACL is replaced, so the change
    // applies even when the key already exists.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, MakerKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL),
              ERROR_SUCCESS);
    // Denied: KEY_CREATE_SUB_KEY to everyone; everything else allowed, deleting the key too.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(D;;0x4;;;WD)(A;;KA;;;WD)", SDDL_REVISION_1,
                                                                     &security, NULL));
    EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, security), ERROR_SUCCESS);
    // The security descriptor was allocated by the conversion call and is freed with LocalFree
    // once it has been applied.
    LocalFree(security);
    RegCloseKey(key);
}

std::string WithTerminator(const std::string &folder)
{
    // The zero is part of the string's size, so "C:\Old" (6 characters) becomes 7 bytes, and
    // RecordPreviousInstall stores them all.
    return folder + std::string(1, '\0');
}

void PutOldProductFiles(const std::string &folder)
{
    // Each file holds "old " followed by its name, for example "old Readme.txt", which differs
    // from every shipped file's content.
    for (const char *name : ProductFileNames)
        WriteBytes(folder + "\\" + name, std::string("old ") + name);
}

// These two texts identify the settings file and the unrelated file in the tree that
// RemoveWithSettingsFile returns.
static const char SettingsBytes[] = "the user's settings", VictimBytes[] = "another program's settings";

SettingsRemoval RemoveWithSettingsFile(const std::string &top, const std::wstring &name, DWORD platformId)
{
    std::string old = top + "\\Home\\Old", install = top + "\\Apps\\Tarn\\New";
    // Parents are listed before their children because CreateDirectoryA makes one level at a time.
    for (const char *folder : { "", "\\Home", "\\Home\\Old", "\\Apps", "\\Apps\\Tarn", "\\Apps\\Tarn\\New" })
        CreateDirectoryA((top + folder).c_str(), NULL);
    PutOldProductFiles(old);
    WriteWideBytes(WideText(old) + L"\\" + name, SettingsBytes);
    WriteBytes(top + "\\Victim.tsl", VictimBytes);
    // The old folder is recorded with its terminator counted, as the setup stores a path.
    RecordPreviousInstall(WithTerminator(old));
    lstrcpyA(SetupState.InstallPath, install.c_str());
    // The install path and the platform are put into the shared SetupState before the removal
    // reads them.
    SetupState.PlatformId = platformId;

    SettingsRemoval removal;
    {
        // The capture answers every box with Yes and records it; its texts are copied out before
        // the block ends and the capture goes away.
        BoxCapture boxes(IDYES);
        RemovePreviousInJournal(GetDesktopWindow());
        for (const RecordedBox &box : boxes.Boxes)
            removal.Boxes.push_back(box.Text);
    }
    // The tree is read after the removal, from the top folder's wide name, so a settings file with
    // a wide name shows up under its true name.
    removal.After = WideTree(WideText(top));
    return removal;
}

std::map<std::wstring, std::string> SettingsFileMovedByName(const std::wstring &name)
{
    // Folders are listed with the text "folder". \Home\Old is missing because the emptied old
    // folder is gone, while \Home remains.
    return {
        { L"\\Apps", "folder" },
        { L"\\Apps\\Tarn", "folder" },
        { L"\\Apps\\Tarn\\New", "folder" },
        { L"\\Apps\\Tarn\\New\\" + name, SettingsBytes },
        { L"\\Home", "folder" },
        { L"\\Victim.tsl", VictimBytes },
    };
}

// WM_APP + 1 is the message the shell is asked to post to the listener for each change it reports.
static const UINT ShellNotice = WM_APP + 1;
// This is shared between the window procedure and ShellHearsOfAssociations, and reset before each
// action.
static LONG NoticedEvents;

static LRESULT CALLBACK NoticeWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The event bits come in lParam and are ORed in, so an event heard once stays recorded through
    // later messages.
    if (message == ShellNotice)
        NoticedEvents |= (LONG)lParam;
    return DefWindowProcA(window, message, wParam, lParam);
}

bool ShellHearsOfAssociations(const std::function<void()> &action)
{
    // On a later call RegisterClassA fails because the class already exists, and CreateWindowA
    // still uses the registered class.
    WNDCLASSA kind = {};
    kind.lpfnWndProc = NoticeWindow;
    kind.hInstance = GetModuleHandleA(NULL);
    kind.lpszClassName = "AssociationListener";
    RegisterClassA(&kind);
    // HWND_MESSAGE makes a message-only window, which receives posted messages without ever being
    // shown.
    HWND listener = CreateWindowA("AssociationListener", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, kind.hInstance, NULL);
    SHChangeNotifyEntry everything = { NULL, TRUE };
    // A zero registration, or no window at all, makes the function return false without running
    // the action.
    ULONG registration = listener ? SHChangeNotifyRegister(listener, SHCNRF_ShellLevel | SHCNRF_InterruptLevel,
                                                           SHCNE_ASSOCCHANGED, ShellNotice, 1, &everything)
                                  : 0;
    if (!registration) {
        if (listener)
            DestroyWindow(listener);
        return false;
    }
    // The flags are cleared before the action, so events from an earlier call cannot count.
    NoticedEvents = 0;
    action();
    MSG message;
    // Messages are pumped in 20 ms steps for up to 2000 ms (100 rounds), and the loop stops early
    // once the association change is heard.
    for (int waited = 0; !(NoticedEvents & SHCNE_ASSOCCHANGED) && waited < 2000; waited += 20) {
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        Sleep(20);
    }
    // Deregistering comes before the window is destroyed, so the shell never posts to a window
    // that is gone.
    SHChangeNotifyDeregister(registration);
    DestroyWindow(listener);
    return (NoticedEvents & SHCNE_ASSOCCHANGED) != 0;
}

std::string StartMenuFolder(int csidl)
{
    char path[MAX_PATH] = "";
    // If the call fails, path stays empty and the result is "".
    SHGetFolderPathA(NULL, csidl, NULL, 0, path);
    return path;
}

std::string ShortcutPath(int csidl)
{
    return StartMenuFolder(csidl) + "\\Brindlecast.lnk";
}

// Loads a shortcut file into the shell's link object through its ANSI or
// wide interface and shows it to `read`; false when it cannot be loaded.
template <typename Link, typename Read>
static bool ReadLoadedShortcut(const WCHAR *path, REFIID linkInterface, Read read)
{
    Link *link = NULL;
    IPersistFile *file = NULL;
    // CoInitialize may report that COM was already set up (S_FALSE), which also counts as success,
    // so each successful call is balanced by CoUninitialize.
    HRESULT initialised = CoInitialize(NULL);
    // The && chain stops at the first failure, so file may stay NULL; only non-NULL pointers are
    // released below.
    bool loaded = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, linkInterface, (void **)&link))
                  && SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void **)&file))
                  && SUCCEEDED(file->Load(path, STGM_READ));
    if (loaded)
        read(link);
    if (file)
        file->Release();
    if (link)
        link->Release();
    if (SUCCEEDED(initialised))
        CoUninitialize();
    return loaded;
}

WideShortcutInfo ReadWideShortcut(int csidl)
{
    WideShortcutInfo info = { false, L"", L"" };
    WCHAR path[MAX_PATH * 2] = L"";

    // The wide folder path is used so that a Start Menu folder with characters outside the code
    // page can still be reached.
    SHGetFolderPathW(NULL, csidl, NULL, 0, path);
    std::wstring shortcut = std::wstring(path) + L"\\Brindlecast.lnk";
    info.Found = ReadLoadedShortcut<IShellLinkW>(shortcut.c_str(), IID_IShellLinkW, [&](IShellLinkW *link) {
        LPITEMIDLIST target = NULL;
        // Each field's buffer is cleared first, so a failed read leaves an empty string rather
        // than the previous field.
        path[0] = 0;
        if (SUCCEEDED(link->GetIDList(&target)) && target) {
            SHGetPathFromIDListW(target, path);
            CoTaskMemFree(target);
        }
        info.Target = path;
        path[0] = 0;
        // MAX_PATH * 2 is the buffer's length in characters, which is what GetWorkingDirectory
        // expects.
        link->GetWorkingDirectory(path, MAX_PATH * 2);
        info.WorkingDir = path;
    });
    return info;
}

ShortcutInfo ReadShortcut(int csidl)
{
    ShortcutInfo info = { false, "", "", "", "", "", 0 };
    WCHAR wide[MAX_PATH * 2];

    // The ANSI shortcut path is widened with the ANSI code page, because IPersistFile::Load takes
    // a wide name.
    MultiByteToWideChar(CP_ACP, 0, ShortcutPath(csidl).c_str(), -1, wide, MAX_PATH * 2);
    info.Found = ReadLoadedShortcut<IShellLinkA>(wide, IID_IShellLinkA, [&](IShellLinkA *link) {
        char text[MAX_PATH * 2];
        int icon = 0;
        text[0] = 0;
        // SLGP_RAWPATH returns the target as stored, without environment variables expanded.
        link->GetPath(text, sizeof text, NULL, SLGP_RAWPATH);
        info.Target = text;
        text[0] = 0;
        link->GetWorkingDirectory(text, sizeof text);
        info.WorkingDir = text;
        text[0] = 0;
        link->GetDescription(text, sizeof text);
        info.Description = text;
        text[0] = 0;
        link->GetArguments(text, sizeof text);
        info.Arguments = text;
        text[0] = 0;
        link->GetIconLocation(text, sizeof text, &icon);
        info.IconPath = text;
        // The hotkey goes straight into the result and stays 0 when the link is not loaded.
        link->GetHotkey(&info.Hotkey);
    });
    return info;
}

static const char UserShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
static const char ShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// This reads the current user's "Start Menu" value under the key. The size returned counts the
// stored terminator, so the saved bytes can be written back unchanged.
static void SaveValue(const char *key, bool &found, DWORD &type, std::string &data)
{
    HKEY opened;
    char bytes[2048];
    DWORD size = sizeof bytes;
    found = RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &opened) == ERROR_SUCCESS;
    if (!found)
        return;
    // A missing value gives found false, and RestoreValue then deletes it rather than writing
    // anything.
    found = RegQueryValueExA(opened, "Start Menu", NULL, &type, (BYTE *)bytes, &size) == ERROR_SUCCESS;
    if (found)
        data.assign(bytes, size);
    RegCloseKey(opened);
}

static void RestoreValue(const char *key, bool found, DWORD type, const std::string &data)
{
    HKEY opened;
    // KEY_SET_VALUE covers both the set and the delete below; if the key cannot be opened or
    // created, nothing is restored.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, NULL, 0, KEY_SET_VALUE, NULL, &opened, NULL) != ERROR_SUCCESS)
        return;
    if (found)
        RegSetValueExA(opened, "Start Menu", 0, type, (const BYTE *)data.data(), data.size());
    else
        RegDeleteValueA(opened, "Start Menu");
    RegCloseKey(opened);
}

LostStartMenu::LostStartMenu()
{
    // Both values are saved, though only User Shell Folders is written here, so anything written
    // to Shell Folders in the meantime is undone as well.
    SaveValue(UserShellFolders, UserShellFolder.Found, UserShellFolder.Type, UserShellFolder.Data);
    SaveValue(ShellFolders, ShellFolder.Found, ShellFolder.Type, ShellFolder.Data);
    Parent = MakeScratchDir("no-start-menu");
    // The appended '\0' makes the stored size count the terminator; "Start Menu" below Parent is
    // never created.
    RestoreValue(UserShellFolders, true, REG_EXPAND_SZ, Parent + "\\Start Menu" + '\0');
}

LostStartMenu::~LostStartMenu()
{
    RestoreValue(UserShellFolders, UserShellFolder.Found, UserShellFolder.Type, UserShellFolder.Data);
    RestoreValue(ShellFolders, ShellFolder.Found, ShellFolder.Type, ShellFolder.Data);
    // Parent is deleted only after the values point back to their old places.
    DeleteTree(Parent);
}

MovedStartMenu::MovedStartMenu(const std::wstring &folder)
{
    HKEY opened;
    SaveValue(UserShellFolders, UserShellFolder.Found, UserShellFolder.Type, UserShellFolder.Data);
    SaveValue(ShellFolders, ShellFolder.Found, ShellFolder.Type, ShellFolder.Data);
    CreateDirectoryW(folder.c_str(), NULL);
    if (RegCreateKeyExA(HKEY_CURRENT_USER, UserShellFolders, 0, NULL, 0, KEY_SET_VALUE, NULL, &opened, NULL)
        == ERROR_SUCCESS) {
        // The value is written in wide characters with its size counting one wide terminator, so a
        // folder name outside the code page is kept whole.
        RegSetValueExW(opened, L"Start Menu", 0, REG_EXPAND_SZ, (const BYTE *)folder.c_str(),
                       (folder.size() + 1) * sizeof(WCHAR));
        RegCloseKey(opened);
    }
}

MovedStartMenu::~MovedStartMenu()
{
    RestoreValue(UserShellFolders, UserShellFolder.Found, UserShellFolder.Type, UserShellFolder.Data);
    RestoreValue(ShellFolders, ShellFolder.Found, ShellFolder.Type, ShellFolder.Data);
}

std::wstring ReadWideRegString(HKEY root, const std::string &key, const char *value)
{
    HKEY opened;
    WCHAR text[2048] = L"";
    // One character less than the buffer is offered, so a value stored without a terminator still
    // ends in the zero left from the initialisation.
    DWORD size = sizeof text - sizeof *text;
    std::wstring name = value ? WideText(value) : L"";
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return L"";
    if (RegQueryValueExW(opened, value ? name.c_str() : NULL, NULL, NULL, (BYTE *)text, &size) != ERROR_SUCCESS)
        size = 0;
    RegCloseKey(opened);
    // c_str() cuts at the first zero, dropping the stored terminator; for example, 10 bytes read
    // give 5 characters, including that zero, and then 4.
    return std::wstring(text, size / sizeof *text).c_str();
}

bool RecordTrueFolder(const std::string &folder, const std::wstring &trueFolder)
{
    // This uses the all-users layout only. Values not naming the folder, and REG_DWORD entries,
    // are left unchanged.
    for (const InstalledValue &value : InstalledValues(folder)) {
        size_t at = value.Text.find(folder);
        HKEY opened;
        if (value.Type != REG_SZ || at == std::string::npos)
            continue;
        // The first occurrence of the folder is replaced: "\"C:\A\Uninstal.exe\"" has it at 1, and
        // the text after it starts at 1 + folder.size().
        std::wstring text = WideText(value.Text.substr(0, at)) + trueFolder + WideText(value.Text.substr(at + folder.size()));
        std::wstring name = value.Name ? WideText(value.Name) : L"";
        // The first failure returns false and leaves the values rewritten so far as they are.
        if (RegOpenKeyExA(value.Root, value.Key.c_str(), 0, KEY_SET_VALUE, &opened) != ERROR_SUCCESS)
            return false;
        LONG written = RegSetValueExW(opened, value.Name ? name.c_str() : NULL, 0, REG_SZ, (const BYTE *)text.c_str(),
                                      (text.size() + 1) * sizeof(WCHAR));
        RegCloseKey(opened);
        if (written != ERROR_SUCCESS)
            return false;
    }
    return true;
}

void AnswerPrivateFolders(const std::string &setupFolder, const char *faultSetup)
{
    // The test build is copied over the setup's own file, and an existing copy is overwritten.
    ASSERT_TRUE(CopyFileA(faultSetup, (setupFolder + "\\" + SetupFile).c_str(), FALSE));
    // Processes started after this inherit the variable, so the setup run next gets its "private"
    // answers until EndPrivateFolders clears it.
    SetEnvironmentVariableA(ACCESS_ANSWERS_VARIABLE, "private");
}

void EndPrivateFolders()
{
    // Passing NULL deletes the variable from this process's environment, so later child processes
    // no longer inherit it.
    SetEnvironmentVariableA(ACCESS_ANSWERS_VARIABLE, NULL);
}
