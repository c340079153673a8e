// The account as Windows answers it, at the platform-call boundary: under
// Wine every process is an administrator with all its rights. While an
// AccountAnswers lives, this program's GetTokenInformation (bound at run
// time) answers as the token of an administrator before elevation
// (ACCOUNT_LIMITED) or of a user (ACCOUNT_STANDARD): the Administrators
// group not enabled, and the elevation type Windows Vista and later give
// each. Its ShellExecuteExW (bound too) records each request and refuses
// it, as the consent box answered No does, or grants it: the program it
// starts runs as Wine's administrator. And what Windows refuses such an
// account is refused (ERROR_ACCESS_DENIED): any change below
// HKEY_LOCAL_MACHINE, any change of a file or folder in the Windows folder,
// the Program Files folder or all users' Start Menu, and a file moved or
// deleted at the next restart.
#ifndef TESTS_ACCOUNT_ANSWERS_H
#define TESTS_ACCOUNT_ANSWERS_H

#include "binding_fault.h"
#include <string>
#include <vector>

enum { ACCOUNT_LIMITED, ACCOUNT_STANDARD };

// What the program asked Windows to start, in UTF-8.
struct ElevationRequest {
    std::string Verb, File, Parameters, Folder;
};

struct AccountAnswers {
    AccountAnswers(int account, bool grant);
    ~AccountAnswers();
    int Account;
    bool Grant;
    std::vector<std::string> Refused;   // the changes refused: the call and what it names
    ImportSwap Swap;
    std::vector<ImportSwap *> Refusals;
};

// The switches a fault build reads: the account, "limited" or "standard",
// with ",refused" when the elevation is refused; and a file each request
// is added to, a line of four fields separated by tabs.
#define ACCOUNT_ANSWERS_VARIABLE "BRINDLECAST_TEST_ACCOUNT"
#define ELEVATION_RECORD_VARIABLE "BRINDLECAST_TEST_ELEVATION_RECORD"
void AnswerAccountFromEnvironment();
// The requests a fault build recorded in that file.
std::vector<ElevationRequest> RecordedElevations(const std::string &recordFile);

#endif
