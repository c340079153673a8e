// The run mark from Windows Vista on: in a namespace that only members of the
// Administrators group can make or open, passed on to what a run starts; and
// in two public names, which any account can take first, each taken when
// free and otherwise checked for its owner. Wine has no private namespaces:
// their calls are answered at the platform-call boundary as Windows answers
// them, a namespace's names kept apart from the public ones.
#include <gtest/gtest.h>
#include "common/access.h"
#include "common/log.h"
#include "common/onerun.h"
#include "common/product.h"
#include <sddl.h>
#include "support/bound_standins.h"
#include "support/fault.h"
#include "support/sandbox.h"
#include "support/unattended.h"

static const char OtherUser[] = "S-1-5-21-1004336348-1177238915-682003330-1001";

// One namespace as Windows keeps it: made once, then only opened, by a
// boundary and a name; what it was made with, for the checks.
static struct {
    std::vector<std::string> BoundarySids;
    std::wstring Name;
    bool Made, Inheritable, MarkInheritable;
    std::string Descriptor;
    int Opened;
} Namespace;
static ImportSwap *MutexSwap;

static HANDLE WINAPI BoundaryAsWindows(LPCWSTR, ULONG)
{
    Namespace.BoundarySids.clear();
    return (HANDLE)&Namespace.BoundarySids;
}

static BOOL WINAPI AddSidAsWindows(HANDLE *boundary, PSID sid)
{
    char *text;
    if (*boundary != (HANDLE)&Namespace.BoundarySids || !ConvertSidToStringSidA(sid, &text))
        return FALSE;
    Namespace.BoundarySids.push_back(text);
    LocalFree(text);
    return TRUE;
}

static HANDLE WINAPI CreateNamespaceAsWindows(LPSECURITY_ATTRIBUTES attributes, LPVOID, LPCWSTR name)
{
    if (Namespace.Made) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return NULL;
    }
    Namespace.Made = true;
    Namespace.Name = name;
    Namespace.Inheritable = attributes && attributes->bInheritHandle;
    PSECURITY_DESCRIPTOR given = attributes ? attributes->lpSecurityDescriptor : NULL;
    if (given)
        Namespace.Descriptor.assign((const char *)given, GetSecurityDescriptorLength(given));
    return CreateEventA(attributes, TRUE, FALSE, NULL);
}

static HANDLE WINAPI OpenNamespaceAsWindows(LPVOID, LPCWSTR name)
{
    if (!Namespace.Made || Namespace.Name != name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return NULL;
    }
    Namespace.Opened++;
    return CreateEventA(NULL, TRUE, FALSE, NULL);
}

// A name in the namespace, "alias\name", stands for an object that no
// public name reaches.
static HANDLE WINAPI MutexAsWindows(LPSECURITY_ATTRIBUTES attributes, BOOL owned, LPCSTR name)
{
    auto create = (decltype(&CreateMutexA))MutexSwap->Original;
    std::string asked = name ? name : "", alias(Namespace.Name.begin(), Namespace.Name.end());
    if (!Namespace.Made || asked.rfind(alias + "\\", 0) != 0)
        return create(attributes, owned, name);
    Namespace.MarkInheritable = attributes && attributes->bInheritHandle;
    return create(attributes, owned, ("Private namespace " + alias + ": " + asked.substr(alias.size() + 1)).c_str());
}

struct NamespaceAsWindows {
    NamespaceAsWindows()
        : Bound({ { "CreateBoundaryDescriptorW", (void *)BoundaryAsWindows },
                  { "AddSIDToBoundaryDescriptor", (void *)AddSidAsWindows },
                  { "CreatePrivateNamespaceW", (void *)CreateNamespaceAsWindows },
                  { "OpenPrivateNamespaceW", (void *)OpenNamespaceAsWindows } }),
          Mutex("kernel32.dll", "CreateMutexA", (void *)MutexAsWindows)
    {
        MutexSwap = &Mutex;
    }
    BoundStandIns Bound;
    ImportSwap Mutex;
};

// Another account's objects under both public names: an event, and a mutex
// that account owns.
static std::vector<HANDLE> TakeBothPublicNames()
{
    PSECURITY_DESCRIPTOR security;
    std::string owned = std::string("O:") + OtherUser + "D:(A;;GA;;;WD)";
    ConvertStringSecurityDescriptorToSecurityDescriptorA(owned.c_str(), SDDL_REVISION_1, &security, NULL);
    SECURITY_ATTRIBUTES attributes = { sizeof attributes, security, FALSE };
    std::vector<HANDLE> taken = { CreateEventA(NULL, TRUE, FALSE, RunMark),
                                  CreateMutexA(&attributes, FALSE, SecondRunMark) };
    LocalFree(security);
    return taken;
}

class OnlyRun : public ::testing::Test {
protected:
    std::string Scratch, Log;
    void SetUp() override
    {
        Namespace = {};
        Scratch = MakeTestScratchDir();
        Log = Scratch + "\\setup.log";
        ASSERT_TRUE(OpenLog(Log.c_str()));
    }
    void TearDown() override
    {
        CloseLog();
        DeleteTree(Scratch);
    }
    // The lines logged since the last look.
    std::vector<std::string> Logged()
    {
        CloseLog();
        std::vector<std::string> lines = LogLines(Log);
        DeleteFileA(Log.c_str());
        EXPECT_TRUE(OpenLog(Log.c_str()));
        return lines;
    }
};

// With both public names taken by another account, the namespace alone keeps
// runs apart: the first run goes on and says what it found, a second is
// turned away. It is bounded by the Administrators group alone, open to
// SYSTEM and the administrators alone, and passed on with the mark, so that
// the uninstaller's temporary copy keeps it and the mark in it. Without the
// namespace, a run that can take neither name tells no run apart, and ends.
TEST_F(OnlyRun, NamespaceKeepsRunsApartWhateverHoldsThePublicNames)
{
    std::vector<HANDLE> taken = TakeBothPublicNames();
    ASSERT_NE(taken[0], (HANDLE)NULL);
    ASSERT_NE(taken[1], (HANDLE)NULL);
    const std::vector<std::string> squatted = {
        std::string(RunMark) + " is held by another program's object: not taken for a run",
        std::string(SecondRunMark) + " is held by another program's object: not taken for a run",
    };

    EXPECT_EQ(BeginOnlyRun(), 0) << "taken for a run without the namespace";
    EXPECT_EQ(Logged(), squatted);
    {
        NamespaceAsWindows windows;
        EXPECT_EQ(BeginOnlyRun(), 1);
        EXPECT_EQ(Logged(), squatted);
        EXPECT_EQ(BeginOnlyRun(), 0) << "a second run in the namespace";
    }
    EXPECT_EQ(Namespace.Name, L"Brindlecast");
    EXPECT_EQ(Namespace.BoundarySids, std::vector<std::string>{ "S-1-5-32-544" });
    EXPECT_EQ(Namespace.Opened, 1);
    EXPECT_TRUE(Namespace.Inheritable) << "the copy would not keep the namespace";
    EXPECT_TRUE(Namespace.MarkInheritable) << "the copy would not keep the mark";
    EXPECT_EQ(WhoMayChange((const BYTE *)Namespace.Descriptor.data(), Namespace.Descriptor.size(), NULL),
              ACCESS_PRIVATE);
    for (HANDLE handle : taken)
        CloseHandle(handle);
}

// A run in the namespace holds the public names too where nobody has taken
// them, so that a run without the namespace still sees it.
TEST_F(OnlyRun, RunWithoutTheNamespaceSeesARunInIt)
{
    {
        NamespaceAsWindows windows;
        ASSERT_EQ(BeginOnlyRun(), 1);
    }
    EXPECT_EQ(BeginOnlyRun(), 0);
    EXPECT_EQ(Logged(), std::vector<std::string>{});
}
