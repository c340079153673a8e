// Access lists as Windows keeps them, answered at the platform-call
// boundary: Wine keeps none, and reads every file back as owned by the one
// user it runs all processes as. While an AccessAnswers lives, this
// program's GetFileSecurityA (bound at run time) answers each path with the
// descriptor the test gave it, else with the default one; its
// SetFileSecurityA (bound too) is recorded and changes nothing.
#ifndef TESTS_ACCESS_ANSWERS_H
#define TESTS_ACCESS_ANSWERS_H

#include "binding_fault.h"
#include <map>
#include <string>

// A descriptor given in text (SDDL), as the system stores it.
std::string DescriptorBytes(const char *sddl);
// What only SYSTEM and Administrators may change: owned by Administrators,
// both with full access, nothing passed on from the parent.
std::string PrivateDescriptorBytes();
// What a user made where users may: owned by that user, who may change it.
std::string UserOwnedDescriptorBytes();

// A list set: the path, what of the descriptor was set, and its bytes.
struct AccessSet {
    std::string Path;
    SECURITY_INFORMATION What;
    std::string Descriptor;
};

// A descriptor's owner and list as the system writes them in text (SDDL),
// "" for none; and a text given in any form as the system writes it back.
std::string DescriptorSddl(const void *descriptor,
                           SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
std::string NormalSddl(const char *sddl);

struct AccessAnswers {
    explicit AccessAnswers(const std::string &defaultAnswer);
    ~AccessAnswers();
    std::string Default;
    std::map<std::string, std::string> ByPath;   // lower-case ANSI path
    std::vector<std::string> Asked;              // the paths asked for, in order
    std::vector<AccessSet> Set;                  // the lists set, in order
    ImportSwap Swap;
};

// The switch a fault build reads: with it set, every path reads back as
// private (what an administrator's run made on Windows), but the paths
// listed after "private;" (separated by ';'), which read back as a user's.
#define ACCESS_ANSWERS_VARIABLE "BRINDLECAST_TEST_ACCESS"
void AnswerAccessFromEnvironment();

#endif
