// Builds and reads the access lists that keep what an elevated run made to SYSTEM and Administrators.
#include "access.h"
#include "system.h"

typedef BOOL(WINAPI *OpenTokenCall)(HANDLE, DWORD, PHANDLE);
typedef BOOL(WINAPI *TokenInformationCall)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD);
typedef BOOL(WINAPI *SetControlCall)(PSECURITY_DESCRIPTOR, SECURITY_DESCRIPTOR_CONTROL, SECURITY_DESCRIPTOR_CONTROL);
typedef BOOL(WINAPI *FileSecurityCall)(LPCSTR, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, DWORD, LPDWORD);
typedef BOOL(WINAPI *ObjectSecurityCall)(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, DWORD, LPDWORD);

const DWORD SystemSid[] = { 0x00000101, 0x05000000, 18 };
const DWORD AdministratorsSid[] = { 0x00000201, 0x05000000, 32, 544 };
const DWORD UsersSid[] = { 0x00000201, 0x05000000, 32, 545 };

DWORD SidLength(const void *sid)
{
    return 8 + 4 * ((const BYTE *)sid)[1];
}

int SameSid(const void *a, const void *b)
{
    DWORD length = SidLength(a);

    for (DWORD i = 0; i < length; i++)
        if (((const BYTE *)a)[i] != ((const BYTE *)b)[i])
            return 0;
    return 1;
}

// A part of this process's token, in `room` bytes; 0 when it cannot be read.
static BOOL ReadToken(TOKEN_INFORMATION_CLASS part, DWORD *to, DWORD room)
{
    OpenTokenCall openToken = (OpenTokenCall)(void *)BoundFunction(CALL_OPEN_PROCESS_TOKEN);
    TokenInformationCall information = (TokenInformationCall)(void *)BoundFunction(CALL_GET_TOKEN_INFORMATION);
    HANDLE handle;
    DWORD size;
    BOOL read;

    if (!openToken || !information || !openToken(GetCurrentProcess(), TOKEN_QUERY, &handle))
        return 0;
    read = information(handle, part, to, room, &size);
    CloseHandle(handle);
    return read;
}

const void *UnelevatedUser(void)
{
    // A token's groups, for an account in many domain groups too.
    static DWORD token[1024];

    if (!ReadToken(TokenGroups, token, sizeof token))
        return NULL;
    const TOKEN_GROUPS *groups = (const TOKEN_GROUPS *)token;
    const SID_AND_ATTRIBUTES *group = groups->Groups, *end = group + groups->GroupCount;

    while (group < end && !(SameSid(group->Sid, AdministratorsSid) && (group->Attributes & SE_GROUP_ENABLED)))
        group++;
    return group == end ? ProcessUser() : NULL;
}

int AccountRights(void)
{
    DWORD type[1];

    if (!UnelevatedUser())
        return RIGHTS_ADMINISTRATOR;
    // Only Windows Vista and later answer this; an administrator's account
    // that runs without its rights is told apart from a user's there.
    return ReadToken(TokenElevationType, type, sizeof type) && type[0] == TokenElevationTypeLimited
               ? RIGHTS_ELEVATABLE
               : RIGHTS_STANDARD;
}

const void *ProcessUser(void)
{
    static DWORD token[(sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE) / 4];

    return ReadToken(TokenUser, token, sizeof token) ? ((const TOKEN_USER *)token)->User.Sid : NULL;
}

static BYTE *CopySid(BYTE *to, const void *sid)
{
    DWORD length = SidLength(sid);

    for (DWORD i = 0; i < length; i++)
        to[i] = ((const BYTE *)sid)[i];
    return to + length;
}

static BYTE *Allow(BYTE *at, const ACCESSENTRY *entry)
{
    ACCESS_ALLOWED_ACE *ace = (ACCESS_ALLOWED_ACE *)at;

    ace->Header.AceType = ACCESS_ALLOWED_ACE_TYPE;
    ace->Header.AceFlags = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    ace->Mask = entry->Mask;
    ace->Header.AceSize = (WORD)(CopySid((BYTE *)&ace->SidStart, entry->Sid) - at);
    return at + ace->Header.AceSize;
}

PSECURITY_DESCRIPTOR BuildDescriptor(DWORD *room, const void *owner, const ACCESSENTRY *entries, int count)
{
    SECURITY_DESCRIPTOR_RELATIVE *header = (SECURITY_DESCRIPTOR_RELATIVE *)room;
    ACL *list = (ACL *)(header + 1);
    SetControlCall setControl = (SetControlCall)(void *)BoundFunction(CALL_SET_SECURITY_DESCRIPTOR_CONTROL);
    BYTE *end = (BYTE *)(list + 1);

    for (int i = 0; i < count; i++)
        end = Allow(end, &entries[i]);
    header->Revision = SECURITY_DESCRIPTOR_REVISION;
    header->Sbz1 = 0;
    header->Control = SE_SELF_RELATIVE | SE_DACL_PRESENT;
    header->Owner = owner ? (DWORD)(end - (BYTE *)header) : 0;
    header->Group = header->Sacl = 0;
    header->Dacl = sizeof *header;
    list->AclRevision = ACL_REVISION;
    list->Sbz1 = 0;
    list->AclSize = (WORD)(end - (BYTE *)list);
    list->AceCount = (WORD)count;
    list->Sbz2 = 0;
    if (owner)
        CopySid(end, owner);
    // Windows before 2000 passes nothing on after creation and knows no such mark.
    if (setControl)
        setControl(header, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    return header;
}

PSECURITY_DESCRIPTOR PrivateDescriptor(DWORD *room, const void *owner, const void *user)
{
    const ACCESSENTRY entries[] = {
        { SystemSid, FILE_ALL_ACCESS },
        { AdministratorsSid, FILE_ALL_ACCESS },
        { user, FILE_ALL_ACCESS },
    };

    return BuildDescriptor(room, owner, entries, user ? 3 : 2);
}

// What an entry may not allow anyone else: to write, to delete, to make or
// remove what a folder holds, or to change the list or the owner.
static const DWORD ChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD
                                  | FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE
                                  | GENERIC_ALL | MAXIMUM_ALLOWED;

static int Trusted(const void *sid, const void *alsoTrusted)
{
    return SameSid(sid, SystemSid) || SameSid(sid, AdministratorsSid) || (alsoTrusted && SameSid(sid, alsoTrusted));
}

// A SID whole within the descriptor's bytes.
static const void *SidAt(const BYTE *descriptor, DWORD size, DWORD offset)
{
    if (offset == 0 || offset > size || size - offset < 8 || size - offset < SidLength(descriptor + offset))
        return 0;
    return descriptor + offset;
}

// An access list whole within the descriptor's bytes.
static const ACL *AclAt(const BYTE *descriptor, DWORD size, DWORD offset)
{
    if (offset == 0 || offset > size || size - offset < sizeof(ACL)
        || ((const ACL *)(descriptor + offset))->AclSize > size - offset)
        return 0;
    return (const ACL *)(descriptor + offset);
}

int WhoMayChange(const BYTE *descriptor, DWORD size, const void *alsoTrusted)
{
    const SECURITY_DESCRIPTOR_RELATIVE *header = (const SECURITY_DESCRIPTOR_RELATIVE *)descriptor;
    const void *owner;
    const ACL *list;
    const BYTE *at, *end;

    // Only the self-relative form, which the system hands back, is read.
    if (size < sizeof *header || !(header->Control & SE_SELF_RELATIVE)
        || !(owner = SidAt(descriptor, size, header->Owner)) || !Trusted(owner, alsoTrusted)
        || !(header->Control & SE_DACL_PRESENT) || !(list = AclAt(descriptor, size, header->Dacl)))
        return ACCESS_OPEN;   // a missing list lets everyone do everything
    at = (const BYTE *)(list + 1);
    end = (const BYTE *)list + list->AclSize;
    for (WORD i = 0; i < list->AceCount; i++) {
        const ACE_HEADER *ace = (const ACE_HEADER *)at;
        if (end - at < (int)sizeof *ace || ace->AceSize < sizeof *ace || ace->AceSize > end - at)
            return ACCESS_OPEN;
        at += ace->AceSize;
        if ((ace->AceFlags & INHERIT_ONLY_ACE) || ace->AceType == ACCESS_DENIED_ACE_TYPE)
            continue;
        // Any other kind of entry may allow what it names: only a plain one is read.
        const ACCESS_ALLOWED_ACE *allowed = (const ACCESS_ALLOWED_ACE *)ace;
        if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE || ace->AceSize < sizeof *allowed - 4 + 8
            || ace->AceSize < sizeof *allowed - 4 + SidLength(&allowed->SidStart))
            return ACCESS_OPEN;
        if ((allowed->Mask & ChangeRights) && !Trusted(&allowed->SidStart, alsoTrusted))
            return ACCESS_OPEN;
    }
    return ACCESS_PRIVATE;
}

int DescriptorWhole(const BYTE *descriptor, DWORD size)
{
    const SECURITY_DESCRIPTOR_RELATIVE *header = (const SECURITY_DESCRIPTOR_RELATIVE *)descriptor;

    return size >= sizeof *header && header->Revision == SECURITY_DESCRIPTOR_REVISION
           && (header->Control & SE_SELF_RELATIVE) && (!header->Owner || SidAt(descriptor, size, header->Owner))
           && (!header->Group || SidAt(descriptor, size, header->Group))
           && (!(header->Control & SE_DACL_PRESENT) || !header->Dacl || AclAt(descriptor, size, header->Dacl))
           && (!(header->Control & SE_SACL_PRESENT) || !header->Sacl || AclAt(descriptor, size, header->Sacl));
}

int WhoMayChangePath(const char *path, const void *alsoTrusted)
{
    // A descriptor of a handful of entries; a longer one is no list of ours.
    static DWORD descriptor[512];
    FileSecurityCall read = (FileSecurityCall)(void *)BoundFunction(CALL_GET_FILE_SECURITY);
    DWORD size;

    if (!read)
        return ACCESS_UNKNOWN;
    if (!read(path, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, descriptor, sizeof descriptor, &size))
        return GetLastError() == ERROR_CALL_NOT_IMPLEMENTED ? ACCESS_UNKNOWN : ACCESS_OPEN;
    return WhoMayChange((const BYTE *)descriptor, size, alsoTrusted);
}

int OwnedByTrusted(HANDLE object, const void *alsoTrusted)
{
    // The owner alone: a header and one SID.
    static DWORD descriptor[(sizeof(SECURITY_DESCRIPTOR_RELATIVE) + SECURITY_MAX_SID_SIZE) / 4];
    ObjectSecurityCall read = (ObjectSecurityCall)(void *)BoundFunction(CALL_GET_KERNEL_OBJECT_SECURITY);
    const void *owner;
    DWORD size;

    if (!read)
        return 1;
    if (!read(object, OWNER_SECURITY_INFORMATION, descriptor, sizeof descriptor, &size))
        return GetLastError() == ERROR_CALL_NOT_IMPLEMENTED;
    owner = SidAt((const BYTE *)descriptor, sizeof descriptor, ((const SECURITY_DESCRIPTOR_RELATIVE *)descriptor)->Owner);
    return owner && Trusted(owner, alsoTrusted);
}
