// Deleting a registry key whole or only when empty: what a key's contents,
// written by whoever could write them, may cost.
#include <gtest/gtest.h>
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

class DeleteKeyTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tarnwicke Test");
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
