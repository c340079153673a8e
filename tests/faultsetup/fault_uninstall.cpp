// The uninstaller with the access lists of what it reads answered as Windows
// keeps them (support/access_answers.h), for the tests of runs that settle
// what a killed setup left: Wine reads every file back as a user's; and
// with the account answered as one without an administrator's rights
// (support/account_answers.h). The answers are made at this program's own
// import table; everything else is the uninstaller as it ships.
#include "support/access_answers.h"
#include "support/account_answers.h"

extern "C" void WINAPI RunUninstall(void);

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    AnswerAccessFromEnvironment();
    AnswerAccountFromEnvironment();
    RunUninstall();
    return 1;
}
