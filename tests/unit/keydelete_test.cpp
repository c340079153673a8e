// Deleting a registry key whole or only when empty: what a key's contents,
// written by whoever could write them, may cost.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
#include "common/keydelete.h"
#include "support/sandbox.h"

static const char TreeKey[] = "Software\\Tarnwicke Test\\Tree";

static bool Exists(const std::string &path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

static void MakeWide(const std::wstring &path)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, NULL, 0, KEY_WRITE, NULL, &key, NULL), ERROR_SUCCESS);
    RegCloseKey(key);
}

// The test keys, the link among them deleted as itself first: the registry's
// own tree deletion would reach through it.
static void RemoveTestKeys()
{
    typedef LONG(WINAPI * DeleteCall)(HANDLE);
    DeleteCall deleteKey = (DeleteCall)(void *)GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDeleteKey");
    HKEY link;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Tarnwicke Test\\Tree\\a", REG_OPTION_OPEN_LINK, DELETE, &link)
        == ERROR_SUCCESS) {
        deleteKey(link);
        RegCloseKey(link);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tarnwicke Test");
}

class DeleteKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RemoveTestKeys();
        ASSERT_FALSE(Exists("Software\\Tarnwicke Test"));
    }
    void TearDown() override
    {
        RemoveTestKeys();
    }
};

// Nested keys and values all go; an empty key goes only when asked whole or
// when it is empty.
TEST_F(DeleteKeyTest, AWholeTreeGoesAndAnEmptyOnlyKeyOnlyWhenEmpty)
{
    MakeWide(L"Software\\Tarnwicke Test\\Tree\\a\\b\\c");
    MakeWide(L"Software\\Tarnwicke Test\\Tree\\d");
    SetRegString(HKEY_CURRENT_USER, std::string(TreeKey) + "\\a\\b", "v", "data");
    EXPECT_EQ(DeleteKey(HKEY_CURRENT_USER, TreeKey, KEY_ONLY_WHEN_EMPTY), 0);
    EXPECT_TRUE(Exists(TreeKey));
    EXPECT_EQ(DeleteKey(HKEY_CURRENT_USER, TreeKey, KEY_WITH_SUBKEYS), 1);
    EXPECT_FALSE(Exists(TreeKey));
    EXPECT_EQ(DeleteKey(HKEY_CURRENT_USER, TreeKey, KEY_WITH_SUBKEYS), 1) << "a key that never was is gone";
    MakeWide(L"Software\\Tarnwicke Test\\Tree");
    EXPECT_EQ(DeleteKey(HKEY_CURRENT_USER, TreeKey, KEY_ONLY_WHEN_EMPTY), 1);
    EXPECT_FALSE(Exists(TreeKey));
}

// A subkey whose name the code page lacks reads back with '?' and cannot
// be opened by that name: it stays, and so does the key, at once, instead
// of the deletion asking for the same subkey forever.
TEST_F(DeleteKeyTest, ASubkeyTheCodePageCannotNameStaysWithoutEndlessWork)
{
    MakeWide(L"Software\\Tarnwicke Test\\Tree\\\u0416urnal");
    MakeWide(L"Software\\Tarnwicke Test\\Tree\\plain");
    DWORD start = GetTickCount();
    EXPECT_EQ(DeleteKey(HKEY_CURRENT_USER, TreeKey, KEY_WITH_SUBKEYS), 0);
    EXPECT_LT(GetTickCount() - start, 10000u);
    EXPECT_TRUE(Exists(TreeKey));
}

// A key the account's programs may write (below HKEY_CURRENT_USER) can hold
// a registry link to a key only administrators may change. The deletion,
// run with administrator rights, leaves the link and never reaches through
// it: the linked key and what it holds stay.
TEST_F(DeleteKeyTest, ALinkBelowTheKeyIsLeftAndNothingBeyondItIsDeleted)
{
    const wchar_t victim[] = L"Software\\Tarnwicke Test\\Victim";
    MakeWide(std::wstring(victim) + L"\\Below");
    SetRegString(HKEY_CURRENT_USER, "Software\\Tarnwicke Test\\Victim", "kept", "administrators' data");
    HKEY link;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Tarnwicke Test\\Tree\\a", 0, NULL,
                              REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS, NULL, &link, NULL),
              ERROR_SUCCESS);
    // The link names its target by the kernel's path of the current user's hive.
    HANDLE token;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    BYTE user[256];
    DWORD size;
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, user, sizeof user, &size));
    CloseHandle(token);
    LPWSTR sid;
    ASSERT_TRUE(ConvertSidToStringSidW(((TOKEN_USER *)user)->User.Sid, &sid));
    std::wstring target = std::wstring(L"\\Registry\\User\\") + sid + L"\\" + victim;
    LocalFree(sid);
    ASSERT_EQ(RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, (const BYTE *)target.c_str(),
                             (DWORD)(target.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(link);
    ASSERT_TRUE(Exists(std::string(TreeKey) + "\\a\\Below")) << "the link does not lead to the victim";

    EXPECT_EQ(DeleteKey(HKEY_CURRENT_USER, TreeKey, KEY_WITH_SUBKEYS), 0);
    EXPECT_TRUE(Exists("Software\\Tarnwicke Test\\Victim\\Below"));
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, "Software\\Tarnwicke Test\\Victim", "kept").Data,
              std::string("administrators' data") + '\0');
}
