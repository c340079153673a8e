// Several calls that the programs bind at run time, answered at once at the
// platform-call boundary: while a BoundStandIns lives, this test program's
// GetProcAddress answers each name it was given with that name's stand-in,
// and every other name as the system does. One lives at a time.
#ifndef TESTS_BOUND_STANDINS_H
#define TESTS_BOUND_STANDINS_H

#include "fault.h"
#include <map>
#include <string>

struct BoundStandIns {
    explicit BoundStandIns(const std::map<std::string, void *> &standIns);
    ~BoundStandIns();
    std::map<std::string, void *> StandIns;
    ImportSwap Swap;
};

#endif
