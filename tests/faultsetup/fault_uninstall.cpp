// The uninstaller with the access lists of what it reads answered as Windows
// keeps them (support/access_answers.h), for the tests of runs that settle
// what a killed setup left: Wine reads every file back as a user's. The
// answer is made at this program's own import table; everything else is
// the uninstaller as it ships.
#include "support/access_answers.h"

extern "C" void WINAPI RunUninstall(void);

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    AnswerAccessFromEnvironment();
    RunUninstall();
    return 1;
}
