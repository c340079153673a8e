// Builds journals byte by byte for the tests.
#include "journal_bytes.h"
#include "common/keys.h"
#include "common/product.h"
#include <shlobj.h>

// The value's own bytes in the machine's order, sizeof DWORD of them, with nothing converted.
std::string JournalDword(DWORD value)
{
    return std::string((const char *)&value, sizeof value);
}

std::string JournalText(const std::string &text)
{
    return text + '\0';
}

// Appends zero bytes until the size is a multiple of RECORD_ALIGN; with an alignment of four, a
// 5-byte body becomes 8 bytes and an 8-byte body stays as it is.
static std::string Padded(std::string bytes)
{
    while (bytes.size() % RECORD_ALIGN)
        bytes += '\0';
    return bytes;
}

std::string JournalRecord(DWORD kind, const std::string &body)
{
    std::string padded = Padded(body);
    // The size field counts the padding, so a 5-byte body gives kind, 8, and then 8 body bytes: 16
    // bytes in all.
    return JournalDword(kind) + JournalDword((DWORD)padded.size()) + padded;
}

static std::string Special(int csidl)
{
    // The buffer starts empty, so the result is a terminated string even if the shell call writes
    // nothing into it.
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(NULL, path, csidl, FALSE);
    return path;
}

std::string JournalBegun(const std::string &folder, const std::string &sid)
{
    // The three texts are padded before the SID bytes are appended, so the SID starts on an
    // aligned offset; JournalRecord then pads the whole body again.
    return JournalDword(JournalMark) + JournalDword(JournalFormat)
           + JournalRecord(RECORD_SCOPE, Padded(JournalText(folder) + JournalText(Special(CSIDL_COMMON_STARTMENU))
                                                + JournalText(Special(CSIDL_STARTMENU)))
                                             + sid);
}

std::string JournalKeys(int existing, const std::string &tree)
{
    std::string body;
    // Each key number gets its number and a flag of 1 or 0, and only the flagged key is followed
    // by `tree`; the default of -1 flags none.
    for (int key = 0; key < PRODUCT_KEYS; key++)
        body += JournalDword(key) + JournalDword(key == existing) + (key == existing ? tree : "");
    return JournalRecord(RECORD_KEYS, body);
}

std::string JournalNestedKeys(int depth)
{
    std::string tree;
    for (int i = 0; i < depth; i++)
        tree += JournalDword(SAVED_SUBKEY) + JournalText("a");
    // One end per subkey and one for the top key: depth 2 gives subkey "a", subkey "a", end, end,
    // end.
    for (int i = 0; i <= depth; i++)
        tree += JournalDword(SAVED_END);
    return tree;
}

std::string JournalMade(const std::string &path)
{
    return JournalRecord(RECORD_MADE, JournalText(path));
}

std::string RunningUserSid()
{
    HANDLE token;
    // The token's user information must fit in 256 bytes; if the token can't be opened or the
    // query fails, the SID stays empty.
    BYTE user[256];
    DWORD size;
    std::string sid;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        if (GetTokenInformation(token, TokenUser, user, sizeof user, &size)) {
            PSID found = ((TOKEN_USER *)user)->User.Sid;
            sid.assign((const char *)found, GetLengthSid(found));
        }
        CloseHandle(token);
    }
    return sid;
}

std::string JournalFolderIn(const std::string &base)
{
    return base + "\\Bcj0123456789abcdef";
}

std::string JournalPathIn(const std::string &base)
{
    return JournalFolderIn(base) + "\\" + JournalFile;
}
