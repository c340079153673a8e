// Who may change a file, a folder or a named object on Windows NT: access
// lists built in place and read back, since Windows 95 exports none of the
// calls that would do either (they are bound at run time).
#ifndef COMMON_ACCESS_H
#define COMMON_ACCESS_H

#include <windows.h>

// Well-known SIDs as the system stores them: revision 1, the number of
// sub-authorities, the NT authority (5), then the sub-authorities.
extern const DWORD SystemSid[], AdministratorsSid[], UsersSid[];
DWORD SidLength(const void *sid);
int SameSid(const void *a, const void *b);

// One entry of an access list that a descriptor is built from: who, and
// what they may do; the entry is passed on to what is made below a folder.
struct ACCESSENTRY {
    const void *Sid;
    DWORD Mask;
};
// Room for a descriptor of an owner and up to four entries, in DWORDs.
#define DESCRIPTOR_ROOM ((sizeof(SECURITY_DESCRIPTOR_RELATIVE) + sizeof(ACL) + 5 * (8 + SECURITY_MAX_SID_SIZE)) / 4)
// A self-relative descriptor in `room`: `owner` (may be NULL: the maker's
// default) and an access list of those entries alone, protected, so that it
// takes nothing from the parent's list, now or later.
PSECURITY_DESCRIPTOR BuildDescriptor(DWORD *room, const void *owner, const ACCESSENTRY *entries, int count);
// Full access for SYSTEM, Administrators and `user` when given, nobody else;
// owned by `owner` (NULL: the maker's default).
PSECURITY_DESCRIPTOR PrivateDescriptor(DWORD *room, const void *owner, const void *user);

// The user the process runs as, when it cannot write as an administrator:
// its token holds the Administrators group but not enabled (Windows Vista
// and later before elevation), or not at all. NULL when it can, and when
// the token cannot be read.
const void *UnelevatedUser(void);
// What the process may write for all users on Windows 2000 and later: all
// of it now; nothing until Windows asks the administrator whose account it
// runs as for consent (Windows Vista and later before elevation); or
// nothing, the account being a user's, until an administrator gives a
// password.
enum { RIGHTS_ADMINISTRATOR, RIGHTS_ELEVATABLE, RIGHTS_STANDARD };
int AccountRights(void);
// The account the process runs as, elevated or not; NULL when its token
// cannot be read.
const void *ProcessUser(void);

// Whether anyone but SYSTEM, Administrators and `alsoTrusted` (may be NULL)
// may change what a descriptor guards: its owner must be one of them and
// every entry that allows writing, deleting or changing the list must name
// one of them. Entries that only pass on to what is made later count for
// nothing here.
enum { ACCESS_OPEN, ACCESS_PRIVATE, ACCESS_UNKNOWN };
int WhoMayChange(const BYTE *descriptor, DWORD size, const void *alsoTrusted);
// The same of a file or folder by its path: ACCESS_UNKNOWN where the
// system keeps no access lists (the Windows 95 family), ACCESS_OPEN when
// its descriptor cannot be read.
int WhoMayChangePath(const char *path, const void *alsoTrusted);
// A self-relative descriptor whose owner, group and lists lie whole within
// its `size` bytes: one that the system may be handed.
int DescriptorWhole(const BYTE *descriptor, DWORD size);

// Whether an object open by this handle (a file, a mutex) belongs to SYSTEM,
// Administrators or `alsoTrusted` (may be NULL), by the owner Windows NT
// keeps of it; 1 where the system keeps no owners (the Windows 95 family),
// 0 when its owner cannot be read.
int OwnedByTrusted(HANDLE object, const void *alsoTrusted);

#endif
