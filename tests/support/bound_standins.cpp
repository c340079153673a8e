// A stand-in for GetProcAddress that answers some names with stand-ins.
#include "bound_standins.h"

static BoundStandIns *Active;

static FARPROC WINAPI LookUp(HMODULE module, LPCSTR name)
{
    // Ordinals (a high word of zero) are never a name given.
    if (HIWORD((ULONG_PTR)name)) {
        auto found = Active->StandIns.find(name);
        if (found != Active->StandIns.end())
            return (FARPROC)found->second;
    }
    return ((FARPROC(WINAPI *)(HMODULE, LPCSTR))Active->Swap.Original)(module, name);
}

BoundStandIns::BoundStandIns(const std::map<std::string, void *> &standIns)
    : StandIns(standIns), Swap("kernel32.dll", "GetProcAddress", (void *)LookUp)
{
    Active = this;
}

BoundStandIns::~BoundStandIns()
{
    Active = nullptr;
}
