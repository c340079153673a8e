// Scratch folders and registry keys for tests, and cleanup of what the setup writes.
#include "sandbox.h"
#include "installation.h"
#include "common/product.h"
#include <shlobj.h>
#include <algorithm>
#include <gtest/gtest.h>

std::string TempFolder()
{
    char temp[MAX_PATH];
    // GetTempPathA ends the path with a backslash, which is why callers append a name directly; if
    // the call fails, the length is 0 and the result is empty.
    DWORD length = GetTempPathA(sizeof temp, temp);
    return std::string(temp, length);
}

std::string MakeScratchDir(const std::string &name)
{
    std::string path = TempFolder() + "bc-" + name;
    // Deleting first clears anything a previous run left under the same name, so each test starts
    // from an empty folder.
    DeleteTree(path);
    CreateDirectoryA(path.c_str(), NULL);
    return path;
}

// A name of the running test or suite as a folder's: parameterised tests
// carry a slash in their names.
static std::string AsFolderName(std::string name)
{
    // For example, "Case/1" becomes "Case-1".
    std::replace(name.begin(), name.end(), '/', '-');
    return name;
}

std::string MakeTestScratchDir()
{
    // Needs a test to be running, since the name comes from GoogleTest's current test.
    return MakeScratchDir(AsFolderName(::testing::UnitTest::GetInstance()->current_test_info()->name()));
}

std::string ScratchOnC(const std::string &name)
{
    // A fixed place at the root of C:, e.g. "C:\bc-Suite" for a suite named Suite, cleared before
    // it is made again.
    std::string path = "C:\\bc-" + name;
    RemoveScratchOnC(path);
    CreateDirectoryA(path.c_str(), NULL);
    return path;
}

std::string SuiteScratchOnC()
{
    return ScratchOnC(AsFolderName(::testing::UnitTest::GetInstance()->current_test_suite()->name()));
}

void RemoveScratchOnC(const std::string &path)
{
    // A current folder inside the tree could not be removed.
    SetCurrentDirectoryA("C:\\");
    DeleteTree(path);
}

std::wstring LongForm(const std::wstring &path)
{
    WCHAR full[1024];
    // The buffer holds 1024 wide characters; the result is empty when the call fails or the long
    // form does not fit.
    DWORD length = GetLongPathNameW(path.c_str(), full, 1024);
    return length && length < 1024 ? std::wstring(full) : L"";
}

std::wstring WideText(const std::string &text)
{
    // text.size() wide characters are enough, since each ANSI byte yields at most one wide
    // character; if the conversion fails, the result is empty.
    std::wstring wide(text.size(), L'\0');
    int length = MultiByteToWideChar(CP_ACP, 0, text.data(), text.size(), &wide[0], wide.size());
    wide.resize(length > 0 ? length : 0);
    return wide;
}

std::string AnsiText(const std::wstring &text)
{
    // Two bytes per wide character leaves room for double-byte code pages; if the conversion
    // fails, the result is empty.
    std::string ansi(2 * text.size(), '\0');
    int length = WideCharToMultiByte(CP_ACP, 0, text.data(), text.size(), &ansi[0], ansi.size(), NULL, NULL);
    ansi.resize(length > 0 ? length : 0);
    return ansi;
}

std::string Expand(const char *text, const std::string &scratch)
{
    std::string out;
    // Each '~' becomes the scratch path: "~\a" with the scratch path "C:\s" gives "C:\s\a".
    for (const char *c = text; *c; c++)
        if (*c == '~')
            out += scratch;
        else
            out += *c;
    return out;
}

std::string Lower(std::string text)
{
    // Conversion follows the system's locale; the empty check keeps &text[0] from being taken on
    // an empty string.
    if (!text.empty())
        CharLowerBuffA(&text[0], text.size());
    return text;
}

std::string Upper(std::string text)
{
    if (!text.empty())
        CharUpperBuffA(&text[0], text.size());
    return text;
}

// The wide form that takes paths past MAX_PATH: full, and marked as such.
std::wstring DeepPath(const std::string &path)
{
    // 32768 wide characters holds the longest extended-length path; if GetFullPathNameW fails or
    // the result does not fit, the prefix goes in front of the path as given, e.g. "C:\x" becomes
    // "\\?\C:\x".
    std::wstring wide = WideText(path), full(32768, L'\0');
    DWORD length = GetFullPathNameW(wide.c_str(), full.size(), &full[0], NULL);
    if (length && length < full.size())
        wide = full.substr(0, length);
    return L"\\\\?\\" + wide;
}

bool CreateDeepFolder(const std::string &path)
{
    return CreateDirectoryW(DeepPath(path).c_str(), NULL) != 0;
}

std::string MakeDeepFolder(const std::string &base, size_t length)
{
    // Adds one backslash and one name per level until the path is `length` characters. From a
    // 10-character base to 420: room 409 gives a 200-character name (211); room 208 gives 200
    // (412); room 7 gives 7 (420).
    std::string path = base;
    CreateDirectoryW(DeepPath(path).c_str(), NULL);
    while (path.size() < length) {
        size_t room = length - path.size() - 1;
        // Each level a name of up to 200 characters; no level of one
        // character, so the last is never a stray short name.
        size_t name = room > 200 ? (room - 200 < 2 ? 150 : 200) : room;
        // The letter follows the path's length modulo 26, so neighbouring levels usually get
        // different letters.
        path += "\\" + std::string(name, (char)('a' + path.size() % 26));
        CreateDirectoryW(DeepPath(path).c_str(), NULL);
    }
    return path;
}

bool DeepFileExists(const std::string &path)
{
    DWORD attributes = GetFileAttributesW(DeepPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ReadDeepBytes(const std::string &path)
{
    // ReadOpenFile closes the handle and returns empty bytes if the file could not be opened.
    return ReadOpenFile(CreateFileW(DeepPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL));
}

void WriteDeepBytes(const std::string &path, const std::string &bytes)
{
    HANDLE file = CreateFileW(DeepPath(path).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              NULL);
    DWORD written;
    WriteFile(file, bytes.data(), bytes.size(), &written, NULL);
    CloseHandle(file);
}

// A tree below a path in its deep wide form, its own names kept as they are.
static void DeleteDeepTree(const std::wstring &path)
{
    // Each file's attributes are set to normal first so that read-only files can be deleted; a
    // folder is removed only after its contents, and failures are not reported.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName, child = path + L"\\" + name;
            if (name == L"." || name == L"..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                DeleteDeepTree(child);
            else {
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(path.c_str());
}

void DeleteTree(const std::string &path)
{
    // Going through the deep form lets trees whose paths pass MAX_PATH be removed too.
    DeleteDeepTree(DeepPath(path));
}

void WriteBytes(const std::string &path, const std::string &bytes)
{
    // CREATE_ALWAYS replaces any existing file with exactly these bytes.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written;
    WriteFile(file, bytes.data(), bytes.size(), &written, NULL);
    CloseHandle(file);
}

void WriteWideBytes(const std::wstring &path, const std::string &bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written;
    WriteFile(file, bytes.data(), bytes.size(), &written, NULL);
    CloseHandle(file);
}

std::string ReadWideBytes(const std::wstring &path)
{
    return ReadOpenFile(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL));
}

static void AddWideTree(std::map<std::wstring, std::string> &tree, const std::wstring &folder,
                        const std::wstring &below)
{
    WIN32_FIND_DATAW found;
    // Keys are paths relative to `folder` that start with a backslash: a folder "x" holding folder
    // "d" with file "f" gives "\d" mapped to "folder" and "\d\f" mapped to f's bytes.
    HANDLE search = FindFirstFileW((folder + below + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        std::wstring name = found.cFileName, path = below + L"\\" + name;
        if (name == L"." || name == L"..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            tree[path] = "folder";
            AddWideTree(tree, folder, path);
        } else {
            tree[path] = ReadWideBytes(folder + path);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

std::map<std::wstring, std::string> WideTree(const std::wstring &folder)
{
    std::map<std::wstring, std::string> tree;
    AddWideTree(tree, folder, L"");
    return tree;
}

std::string ReadOpenFile(HANDLE file)
{
    std::string bytes;
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    // The buffer is sized from the low 32 bits of the file size and filled with one ReadFile; a
    // short read is trimmed to the bytes actually read, and the handle is closed here.
    bytes.resize(GetFileSize(file, NULL));
    DWORD read = 0;
    ReadFile(file, &bytes[0], bytes.size(), &read, NULL);
    bytes.resize(read);
    CloseHandle(file);
    return bytes;
}

std::string ReadBytes(const std::string &path)
{
    return ReadOpenFile(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL));
}

bool FileExists(const std::string &path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirExists(const std::string &path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> FilesIn(const std::string &folder, const char *pattern, bool searchOrder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    // `pattern` is matched against names within `folder`; "." and ".." are dropped.
    HANDLE search = FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // Sorted by name unless searchOrder asks for the order in which the search returned them.
    if (!searchOrder)
        std::sort(names.begin(), names.end());
    return names;
}

std::string CurrentDir()
{
    char path[1024];
    // The result uses the length the call returns, so a failed call gives an empty string.
    DWORD length = GetCurrentDirectoryA(sizeof path, path);
    return std::string(path, length);
}

void DeleteKeyTree(HKEY root, const std::string &subkey)
{
    // RegDeleteTreeA removes the key's values and subkeys, then RegDeleteKeyA removes the key
    // itself; errors are ignored, so an absent key is fine.
    RegDeleteTreeA(root, subkey.c_str());
    RegDeleteKeyA(root, subkey.c_str());
}

bool KeyExists(HKEY root, const std::string &subkey)
{
    HKEY key;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

static void SetRegRaw(HKEY root, const std::string &subkey, const char *value, DWORD type, const void *data, DWORD size)
{
    HKEY key;
    // Creates the key if it is missing; errors from these calls are not checked.
    RegCreateKeyExA(root, subkey.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL);
    RegSetValueExA(key, value, 0, type, (const BYTE *)data, size);
    RegCloseKey(key);
}

void SetRegString(HKEY root, const std::string &subkey, const char *value, const std::string &data)
{
    // The size counts the terminating zero, so "ab" is stored as 3 bytes.
    SetRegRaw(root, subkey, value, REG_SZ, data.c_str(), data.size() + 1);
}

void SetRegDword(HKEY root, const std::string &subkey, const char *value, DWORD data)
{
    SetRegRaw(root, subkey, value, REG_DWORD, &data, sizeof data);
}

RegValue ReadRegValue(HKEY root, const std::string &subkey, const char *value)
{
    // When the key or value is missing, the result stays with Found false, REG_NONE and empty
    // data; data larger than the 4096-byte buffer does not succeed, so it also reads as not found.
    RegValue result = { REG_NONE, 0, "", false };
    HKEY key;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return result;
    char data[4096];
    DWORD size = sizeof data;
    if (RegQueryValueExA(key, value, NULL, &result.Type, (BYTE *)data, &size) == ERROR_SUCCESS) {
        result.Found = true;
        result.Size = size;
        result.Data.assign(data, size);
    }
    RegCloseKey(key);
    return result;
}

void DeleteRegValue(HKEY root, const std::string &subkey, const char *value)
{
    HKEY key;
    // KEY_SET_VALUE is the only access that deleting a value needs; a key that can't be opened
    // this way is left alone.
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(key, value);
    RegCloseKey(key);
}

void ResetMachine()
{
    // Each scope's keys: the machine's, and the current user's alone.
    for (HKEY root : { HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER }) {
        DeleteKeyTree(root, MakerKey);
        DeleteKeyTree(root, AppPathsEntryKey);
        DeleteKeyTree(root, UninstallEntryKey);
        DeleteKeyTree(root, "Software\\Classes\\.tsl");
        DeleteKeyTree(root, "Software\\Classes\\Brindlecast");
        DeleteRegValue(root, CurrentVersionKey, JournalValue);
    }
    DeleteKeyTree(HKEY_CLASSES_ROOT, ".tsl");
    DeleteKeyTree(HKEY_CLASSES_ROOT, FileTypeKey);
    DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\Setup.exe");
    DeleteFileA(ShortcutPath(CSIDL_STARTMENU).c_str());
    DeleteFileA(ShortcutPath(CSIDL_COMMON_STARTMENU).c_str());
}
