// Journals made byte by byte, as a run writes them or as an attacker would:
// the head, each kind of record, the saved keys, and the folder of the
// shape the setup gives its journals.
#ifndef TESTS_JOURNAL_BYTES_H
#define TESTS_JOURNAL_BYTES_H

#include <windows.h>
#include <string>
#include "common/journalformat.h"

std::string JournalDword(DWORD value);
// A text with its terminator.
std::string JournalText(const std::string &text);
// A record of that kind, its body padded to four bytes.
std::string JournalRecord(DWORD kind, const std::string &body);
// The head, and the scope of a run into `folder` by the account of `sid`
// (the SID's bytes; empty for none), with both Start Menus as the shell
// names them.
std::string JournalBegun(const std::string &folder, const std::string &sid);
// The keys' record of a machine where none of the product's keys existed,
// but that of number `existing`, whose saved tree is `tree`.
std::string JournalKeys(int existing = -1, const std::string &tree = "");
// A saved key with `depth` subkeys, each in the one before.
std::string JournalNestedKeys(int depth);
std::string JournalMade(const std::string &path);
// The SID of the account that runs the tests.
std::string RunningUserSid();
// A folder of the journal's shape below `base`, and the journal in it.
std::string JournalFolderIn(const std::string &base);
std::string JournalPathIn(const std::string &base);

#endif
