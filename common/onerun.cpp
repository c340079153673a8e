// One run at a time: a named mutex that lives as long as a run of either
// program, or the temporary copy that finishes a removal, holds it open.
#include <windows.h>
#include "onerun.h"
#include "product.h"
#include "access.h"
#include "log.h"
#include "system.h"

typedef HANDLE(WINAPI *BoundaryCall)(LPCWSTR, ULONG);
typedef BOOL(WINAPI *AddSidCall)(HANDLE *, PSID);
typedef HANDLE(WINAPI *CreateNamespaceCall)(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR);
typedef HANDLE(WINAPI *OpenNamespaceCall)(LPVOID, LPCWSTR);

static const char *const PublicMarks[] = { RunMark, SecondRunMark };

// Makes or opens the namespace that only members of the Administrators group
// can make or open; 0 where there is none (before Windows Vista, under a
// token without the group, or a failure).
static int EnterPrivateNamespace(SECURITY_ATTRIBUTES *attributes)
{
    BoundaryCall boundaryOf = (BoundaryCall)(void *)BoundFunction(CALL_CREATE_BOUNDARY_DESCRIPTOR);
    AddSidCall addSid = (AddSidCall)(void *)BoundFunction(CALL_ADD_SID_TO_BOUNDARY_DESCRIPTOR);
    CreateNamespaceCall create = (CreateNamespaceCall)(void *)BoundFunction(CALL_CREATE_PRIVATE_NAMESPACE);
    OpenNamespaceCall open = (OpenNamespaceCall)(void *)BoundFunction(CALL_OPEN_PRIVATE_NAMESPACE);
    HANDLE boundary;

    // The boundary and the namespace's handle stay until the process ends.
    // The handle is passed on with the mark: a namespace that no handle
    // holds any longer can no longer be opened, and a new one of the same
    // name would not hold the mark that a temporary copy still holds.
    if (!boundaryOf || !addSid || !create || !open || !(boundary = boundaryOf(RunNamespace, 0))
        || !addSid(&boundary, (PSID)AdministratorsSid))
        return 0;
    return create(attributes, boundary, RunNamespace)
           || (GetLastError() == ERROR_ALREADY_EXISTS && open(boundary, RunNamespace));
}

// A public name of the mark, which any program may have taken first.
enum { MARK_TAKEN, MARK_OF_A_RUN, MARK_SQUATTED };
static int TakeMark(const char *name, SECURITY_ATTRIBUTES *attributes, const void *unelevated)
{
    HANDLE mark = CreateMutexA(attributes, FALSE, name);
    DWORD error = GetLastError();

    // Held open until the process ends, as the mark is.
    if (mark && error != ERROR_ALREADY_EXISTS)
        return MARK_TAKEN;
    if (mark) {
        // A run's mark belongs to the Administrators group or SYSTEM.
        int ofARun = OwnedByTrusted(mark, NULL);
        CloseHandle(mark);
        if (ofARun)
            return MARK_OF_A_RUN;
    } else if (error != ERROR_INVALID_HANDLE && !(error == ERROR_ACCESS_DENIED && !unelevated)) {
        // Another kind of object is nobody's mark, and a run's mark is open
        // to administrators. A mark made by a run with more rights than this
        // one cannot be opened: it is there.
        return MARK_OF_A_RUN;
    }
    LogLine("%s is held by another program's object: not taken for a run", name);
    return MARK_SQUATTED;
}

int BeginOnlyRun(void)
{
    static DWORD descriptor[DESCRIPTOR_ROOM];
    SECURITY_ATTRIBUTES inherited;
    DWORD version = GetVersion();
    int nt = !(version & 0x80000000), taken = 0;
    // Windows 2000 and later keep a namespace per session: the global one
    // makes runs in other sessions (another user, a deployment service)
    // see each other. Windows NT 4 and the Windows 95 family refuse the
    // prefix, and have one namespace only.
    const char *name = nt && LOBYTE(version) >= 5 ? RunMark : RUN_MARK_UNPREFIXED;
    const void *unelevated;
    HANDLE mark;

    // Inherited by the temporary copy of the uninstaller, so that the mark
    // outlives the uninstaller until the copy has finished the removal.
    inherited.nLength = sizeof inherited;
    inherited.lpSecurityDescriptor = NULL;
    inherited.bInheritHandle = TRUE;
    if (nt && LOBYTE(version) >= 6) {
        // Owned by the Administrators group whenever this run acts for it,
        // so that every run of an administrator or SYSTEM knows it for a
        // run's; open to them, and to the user of a run that is not elevated.
        unelevated = UnelevatedUser();
        inherited.lpSecurityDescriptor =
            PrivateDescriptor(descriptor, unelevated ? unelevated : AdministratorsSid, unelevated);
        int ownNamespace = EnterPrivateNamespace(&inherited);
        // The public names too, which any account can take first: so that a
        // run without the private namespace sees this one. Every run takes
        // each that nobody holds, so that two runs share one of them,
        // whichever were held when each began.
        for (const char *each : PublicMarks)
            switch (TakeMark(each, &inherited, unelevated)) {
            case MARK_TAKEN:
                taken = 1;
                break;
            case MARK_OF_A_RUN:
                return 0;
            }
        // Without the private namespace, a run that finds both names held
        // by others can tell no run apart, and ends as when another runs.
        if (!ownNamespace)
            return taken;
        name = PrivateRunMark;
    }
    mark = CreateMutexA(&inherited, FALSE, name);

    // A mark made by a run with more rights cannot be opened: it is there.
    return mark && GetLastError() != ERROR_ALREADY_EXISTS;
}
