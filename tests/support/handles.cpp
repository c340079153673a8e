// Balances of handles, kept by stand-ins that pass every call on.
#include "handles.h"

// The watch the replacement calls read: these are plain functions with no context of their own, so
// only one BlockWatch can be alive at a time.
static BlockWatch *Watch;

// Each requested size is recorded, even for a call that then fails. Allocs counts from 1, so
// FailAlloc 2 makes the second allocation return NULL with ERROR_NOT_ENOUGH_MEMORY without
// reaching the system; FailAlloc 0 never matches.
static HGLOBAL WINAPI WatchedAlloc(UINT flags, SIZE_T size)
{
    Watch->AllocSizes.push_back(size);
    if (++Watch->Allocs == Watch->FailAlloc) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    // Only a block the system really gave is entered in Live, and it starts with no locks held.
    HGLOBAL block = Watch->Swap->Real.Alloc(flags, size);
    if (block)
        Watch->Live[block] = 0;
    return block;
}

// An unknown block sets BadHandle and a block still locked sets GrewLockedBlock. Both are checked
// before the failure count, so a growth that is made to fail still reports them.
static HGLOBAL WINAPI WatchedReAlloc(HGLOBAL block, SIZE_T size, UINT flags)
{
    Watch->ReAllocSizes.push_back(size);
    auto live = Watch->Live.find(block);
    if (live == Watch->Live.end())
        Watch->BadHandle = true;
    else if (live->second != 0)
        Watch->GrewLockedBlock = true;
    if (++Watch->ReAllocs == Watch->FailReAlloc) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    HGLOBAL grown = Watch->Swap->Real.ReAlloc(block, size, flags);
    // A grown block may move to a new handle, so its lock count moves to that handle. After a
    // failure the old entry stays alive with its count unchanged.
    if (grown && live != Watch->Live.end()) {
        int locks = live->second;
        Watch->Live.erase(live);
        Watch->Live[grown] = locks;
    }
    return grown;
}

// erase returns how many entries it removed. Zero means the block was freed twice or never
// allocated here, yet the system's free still runs.
static HGLOBAL WINAPI WatchedFree(HGLOBAL block)
{
    if (!Watch->Live.erase(block))
        Watch->BadHandle = true;
    return Watch->Swap->Real.Free(block);
}

// Locks counts every call, known block or not. With FailLock 3, the third lock returns NULL with
// ERROR_INVALID_HANDLE and the lock count does not rise.
static LPVOID WINAPI WatchedLock(HGLOBAL block)
{
    if (!Watch->Live.count(block))
        Watch->BadHandle = true;
    if (++Watch->Locks == Watch->FailLock) {
        SetLastError(ERROR_INVALID_HANDLE);
        return NULL;
    }
    LPVOID memory = Watch->Swap->Real.Lock(block);
    if (memory)
        Watch->Live[block]++;
    return memory;
}

// A lock count never falls below zero: unlocking a block that holds no lock leaves it at 0, and
// the call still reaches the system.
static BOOL WINAPI WatchedUnlock(HGLOBAL block)
{
    auto live = Watch->Live.find(block);
    if (live == Watch->Live.end())
        Watch->BadHandle = true;
    else if (live->second > 0)
        live->second--;
    return Watch->Swap->Real.Unlock(block);
}

// Watch is set before the swap, so a call that arrives at once finds it. The five calls are given
// in the order alloc, grow, free, lock, unlock; they reach the system's calls through Swap->Real.
BlockWatch::BlockWatch()
{
    Watch = this;
    Swap.reset(new MemorySwap({ WatchedAlloc, WatchedReAlloc, WatchedFree, WatchedLock, WatchedUnlock }));
}

// The swap is undone before Watch is cleared, so no replacement runs with Watch null.
BlockWatch::~BlockWatch()
{
    Swap.reset();
    Watch = NULL;
}

static KeyWatch *Keys;

// A call with no name is never denied. Asked counts only requests for DenyName: with DenyNth 2,
// the first opening passes, the second is denied and the third passes again. DenyNth 0 never
// denies.
static bool DeniedKey(const char *name)
{
    if (!name || Keys->DenyName != name)
        return false;
    return ++Keys->Asked == Keys->DenyNth;
}

// Only a successful opening is counted and entered; a null name is kept as "".
static void KeyOpened(LONG result, HKEY key, const char *name)
{
    if (result != ERROR_SUCCESS)
        return;
    Keys->Opened++;
    Keys->Open[key] = name ? name : "";
}

// A denied opening returns before the system is called, so *key stays as the caller left it and
// nothing is entered. Swaps[0] holds RegOpenKeyExA, as the constructor sets it.
static LONG WINAPI WatchedOpenKey(HKEY parent, LPCSTR name, DWORD options, REGSAM access, PHKEY key)
{
    if (DeniedKey(name))
        return ERROR_ACCESS_DENIED;
    LONG result = ((decltype(&RegOpenKeyExA))Keys->Swaps[0]->Original)(parent, name, options, access, key);
    KeyOpened(result, *key, name);
    return result;
}

// This is the same rule as for opening; Swaps[1] holds RegCreateKeyExA.
static LONG WINAPI WatchedCreateKey(HKEY parent, LPCSTR name, DWORD reserved, LPSTR kind, DWORD options,
                                    REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY key, LPDWORD disposition)
{
    if (DeniedKey(name))
        return ERROR_ACCESS_DENIED;
    LONG result = ((decltype(&RegCreateKeyExA))Keys->Swaps[1]->Original)(parent, name, reserved, kind, options,
                                                                         access, security, key, disposition);
    KeyOpened(result, *key, name);
    return result;
}

// Open holds only keys opened or created through the watched calls. Closing any other handle, a
// predefined root among them, sets BadClose.
static LONG WINAPI WatchedCloseKey(HKEY key)
{
    if (!Keys->Open.erase(key))
        Keys->BadClose = true;
    return ((decltype(&RegCloseKey))Keys->Swaps[2]->Original)(key);
}

// A null value name is the default value and compares as "". ValueAsked counts only writes of
// DenyValue, and a denied write never reaches the registry. DenyValue NULL turns this off.
static LONG WINAPI WatchedSetValue(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE *data, DWORD size)
{
    if (Keys->DenyValue && lstrcmpA(name ? name : "", Keys->DenyValue) == 0
        && ++Keys->ValueAsked == Keys->DenyValueNth)
        return ERROR_ACCESS_DENIED;
    return ((decltype(&RegSetValueExA))Keys->Swaps[3]->Original)(key, name, reserved, type, data, size);
}

// The replacements read their originals by these fixed indices: 0 open, 1 create, 2 close, 3 set
// value.
KeyWatch::KeyWatch()
{
    Swaps[0].reset(new ImportSwap("advapi32.dll", "RegOpenKeyExA", (void *)WatchedOpenKey));
    Swaps[1].reset(new ImportSwap("advapi32.dll", "RegCreateKeyExA", (void *)WatchedCreateKey));
    Swaps[2].reset(new ImportSwap("advapi32.dll", "RegCloseKey", (void *)WatchedCloseKey));
    Swaps[3].reset(new ImportSwap("advapi32.dll", "RegSetValueExA", (void *)WatchedSetValue));
    Keys = this;
}

// Every swap is undone before Keys is cleared.
KeyWatch::~KeyWatch()
{
    for (auto &swap : Swaps)
        swap.reset();
    Keys = NULL;
}

static SearchWatch *Searches;

// Open counts each handle separately, so a handle the system reuses after it was closed is counted
// again from one.
static HANDLE WINAPI WatchedFindFirst(LPCSTR pattern, LPWIN32_FIND_DATAA found)
{
    HANDLE search = ((decltype(&FindFirstFileA))Searches->Swaps[0]->Original)(pattern, found);
    if (search != INVALID_HANDLE_VALUE) {
        Searches->Begun++;
        Searches->Open[search]++;
    }
    return search;
}

// FindFirstFileW is not swapped here, so this call reaches the system's own search.
static HANDLE WINAPI WatchedFindFirstWide(LPCWSTR pattern, LPWIN32_FIND_DATAW found)
{
    HANDLE search = FindFirstFileW(pattern, found);
    if (search != INVALID_HANDLE_VALUE) {
        Searches->Begun++;
        Searches->Open[search]++;
    }
    return search;
}

// The wide search is looked up at run time: the lookup hands out the watched one.
static FARPROC WINAPI LookUpWatched(HMODULE module, LPCSTR name)
{
    // An ordinal is not a pointer to a name, so it is never compared. Every other name goes to the
    // real lookup kept in Swaps[2].
    if (HIWORD((ULONG_PTR)name) && lstrcmpA(name, "FindFirstFileW") == 0)
        return (FARPROC)WatchedFindFirstWide;
    return ((FARPROC(WINAPI *)(HMODULE, LPCSTR))Searches->Swaps[2]->Original)(module, name);
}

// A handle begun outside the watched calls sets BadClose. An entry is removed when its count
// reaches zero, so an empty Open means every search was closed.
static BOOL WINAPI WatchedFindClose(HANDLE search)
{
    auto open = Searches->Open.find(search);
    if (open == Searches->Open.end())
        Searches->BadClose = true;
    else if (--open->second == 0)
        Searches->Open.erase(open);
    return ((decltype(&FindClose))Searches->Swaps[1]->Original)(search);
}

SearchWatch::SearchWatch()
{
    Swaps[0].reset(new ImportSwap("kernel32.dll", "FindFirstFileA", (void *)WatchedFindFirst));
    Swaps[1].reset(new ImportSwap("kernel32.dll", "FindClose", (void *)WatchedFindClose));
    Swaps[2].reset(new ImportSwap("kernel32.dll", "GetProcAddress", (void *)LookUpWatched));
    Searches = this;
}

SearchWatch::~SearchWatch()
{
    for (auto &swap : Swaps)
        swap.reset();
    Searches = NULL;
}

// This watch is read by the allocator, lookup and creation replacements below.
static ShellWatch *Handed;

// The shell's allocator as the program sees it: every call goes to the
// real one, references and frees are counted.
struct CountingAllocator : IMalloc {
    // Real is filled by each call to WatchedGetMalloc.
    IMalloc *Real = NULL;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void **object) override
    {
        return Real->QueryInterface(interfaceId, object);
    }
    // References never reach the real allocator. They only move the watch's count, and that count
    // is what these calls return.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++Handed->AllocatorReferences; }
    ULONG STDMETHODCALLTYPE Release() override { return --Handed->AllocatorReferences; }
    void *STDMETHODCALLTYPE Alloc(SIZE_T size) override { return Real->Alloc(size); }
    void *STDMETHODCALLTYPE Realloc(void *block, SIZE_T size) override { return Real->Realloc(block, size); }
    // Every freed block is recorded as an item list, whatever it held, so Freed can be matched
    // against Lists.
    void STDMETHODCALLTYPE Free(void *block) override
    {
        Handed->Freed.push_back((LPITEMIDLIST)block);
        Real->Free(block);
    }
    SIZE_T STDMETHODCALLTYPE GetSize(void *block) override { return Real->GetSize(block); }
    int STDMETHODCALLTYPE DidAlloc(void *block) override { return Real->DidAlloc(block); }
    void STDMETHODCALLTYPE HeapMinimize() override { Real->HeapMinimize(); }
};
// A single object is handed to every caller, so each caller gets the same address.
static CountingAllocator Allocator;

// Each is filled when the program looks that name up; a later lookup overwrites it.
static FARPROC RealFolderLocation, RealGetMalloc, RealPathFromList;

// Only a successful call that returned a list is recorded.
static HRESULT WINAPI WatchedFolderLocation(HWND owner, int folder, LPITEMIDLIST *list)
{
    HRESULT result = ((decltype(&SHGetSpecialFolderLocation))(void *)RealFolderLocation)(owner, folder, list);
    if (SUCCEEDED(result) && *list)
        Handed->Lists.push_back(*list);
    return result;
}

// A list whose path is read and that no lookup handed out came from a link
// object (its target's list), and is the program's to free too.
static BOOL WINAPI WatchedPathFromList(LPCITEMIDLIST list, LPWSTR path)
{
    // A list is added unless it is the last one handed out and still unfreed. Example: after a
    // folder lookup hands out A (1 list, 0 freed), reading A's path adds nothing; once A is freed
    // (1 and 1), reading B adds B.
    if (Handed->Lists.size() == Handed->Freed.size() || Handed->Lists.back() != list)
        Handed->Lists.push_back((LPITEMIDLIST)list);
    return ((decltype(&SHGetPathFromIDListW))(void *)RealPathFromList)(list, path);
}

// The real allocator's reference is given back at once, so only the watch's count follows the
// program. One SHGetMalloc and one Release bring that count back to zero.
static HRESULT WINAPI WatchedGetMalloc(IMalloc **allocator)
{
    HRESULT result = ((decltype(&SHGetMalloc))(void *)RealGetMalloc)(&Allocator.Real);
    if (FAILED(result))
        return result;
    Allocator.Real->Release();   // the shell's allocator lives as long as the process
    Handed->AllocatorReferences++;
    *allocator = &Allocator;
    return result;
}

// Every object created, whatever its class, gets one more reference, kept in Links, for
// LinkReferencesLeft to give back.
static HRESULT WINAPI WatchedCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID interfaceId,
                                            void **object)
{
    HRESULT result =
        ((decltype(&CoCreateInstance))Handed->Swaps[1]->Original)(classId, outer, context, interfaceId, object);
    if (SUCCEEDED(result) && *object) {
        IUnknown *link = (IUnknown *)*object;
        link->AddRef();
        Handed->Links.push_back(link);
    }
    return result;
}

// The shell's calls are bound at run time: those that hand out or read item
// lists and the allocator are answered with the watched ones.
static FARPROC WINAPI WatchedLookUp(HMODULE module, LPCSTR name)
{
    // The real lookup runs first, so a name the module lacks comes back NULL and is not answered.
    FARPROC real = ((decltype(&GetProcAddress))Handed->Swaps[0]->Original)(module, name);
    // Ordinals (a high word of zero) are never these names.
    if (!real || !HIWORD((ULONG_PTR)name))
        return real;
    if (lstrcmpA(name, "SHGetSpecialFolderLocation") == 0) {
        RealFolderLocation = real;
        return (FARPROC)(void *)WatchedFolderLocation;
    }
    if (lstrcmpA(name, "SHGetPathFromIDListW") == 0) {
        RealPathFromList = real;
        return (FARPROC)(void *)WatchedPathFromList;
    }
    if (lstrcmpA(name, "SHGetMalloc") == 0) {
        RealGetMalloc = real;
        return (FARPROC)(void *)WatchedGetMalloc;
    }
    return real;
}

// The replacements read these indices: 0 is GetProcAddress and 1 is CoCreateInstance.
ShellWatch::ShellWatch()
{
    Swaps[0].reset(new ImportSwap("kernel32.dll", "GetProcAddress", (void *)WatchedLookUp));
    Swaps[1].reset(new ImportSwap("ole32.dll", "CoCreateInstance", (void *)WatchedCreateInstance));
    Handed = this;
}

// Release returns the count left once the watch's own reference is gone: 0 means the program gave
// back all of its own, and 1 means it kept one. Links is cleared so the destructor does not
// release them again.
std::vector<ULONG> ShellWatch::LinkReferencesLeft()
{
    std::vector<ULONG> left;
    for (IUnknown *link : Links)
        left.push_back(link->Release());
    Links.clear();
    return left;
}

// The watch's references are given back before the swaps are undone.
ShellWatch::~ShellWatch()
{
    LinkReferencesLeft();
    for (auto &swap : Swaps)
        swap.reset();
    Handed = NULL;
}

static LinkFault *FailingLink;

// The first argument is the object the method is called on. Each call is counted and fails without
// doing anything.
static HRESULT STDMETHODCALLTYPE FailedText(void *, LPCSTR)
{
    FailingLink->Failed++;
    return E_FAIL;
}

static HRESULT STDMETHODCALLTYPE FailedWideText(void *, LPCWSTR)
{
    FailingLink->Failed++;
    return E_FAIL;
}

// Save fails as a refused write does.
static HRESULT STDMETHODCALLTYPE FailedSave(void *, LPCOLESTR, BOOL)
{
    FailingLink->Failed++;
    return STG_E_ACCESSDENIED;
}

// Where each call stands in its interface's table of methods, as the
// platform's headers lay the tables out; the interface a refused
// QueryInterface does not give.
static const struct {
    const IID *Holder;     // the interface whose table holds the call; NULL: the link's own
    // Index in the table, where QueryInterface is 0.
    int Slot;
    void *StandIn;
    // Set only on QueryInterface rows; these rows use NoInterface in place of StandIn. The rows
    // are indexed by LinkCall, so their order must follow that enum.
    const IID *Refused;
} LinkCalls[] = {
    { NULL, 0, NULL, &IID_IPersistFile },                  // IUnknown::QueryInterface
    { NULL, 20, (void *)FailedText, NULL },                // IShellLinkA::SetPath
    { NULL, 9, (void *)FailedText, NULL },                 // IShellLinkA::SetWorkingDirectory
    { NULL, 7, (void *)FailedText, NULL },                 // IShellLinkA::SetDescription
    { &IID_IPersistFile, 6, (void *)FailedSave, NULL },    // IPersistFile::Save
    { NULL, 0, NULL, &IID_IShellLinkW },                   // IUnknown::QueryInterface
    { &IID_IShellLinkW, 20, (void *)FailedWideText, NULL },   // IShellLinkW::SetPath
    { &IID_IShellLinkW, 9, (void *)FailedWideText, NULL },    // IShellLinkW::SetWorkingDirectory
};

// Only the one refused interface fails, and each refusal is counted. Other requests go to the
// QueryInterface kept in Original.
static HRESULT STDMETHODCALLTYPE NoInterface(void *link, REFIID interfaceId, void **object)
{
    if (IsEqualIID(interfaceId, *LinkCalls[FailingLink->Call].Refused)) {
        FailingLink->Failed++;
        *object = NULL;
        return E_NOINTERFACE;
    }
    return ((HRESULT(STDMETHODCALLTYPE *)(void *, REFIID, void **))FailingLink->Original)(link, interfaceId, object);
}

// The table may lie in memory that cannot be written, so the page is made writable for this one
// pointer and its old protection is then restored.
static void PutSlot(void **slot, void *value)
{
    DWORD was;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &was);
    *slot = value;
    VirtualProtect(slot, sizeof *slot, was, &was);
}

// Once Slot is set, no other table is changed; objects that share the swapped table fail the same
// way.
static HRESULT WINAPI CreateFailingLink(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID interfaceId,
                                        void **object)
{
    HRESULT result =
        ((decltype(&CoCreateInstance))FailingLink->Swap->Original)(classId, outer, context, interfaceId, object);
    if (FAILED(result) || !*object || FailingLink->Slot)
        return result;
    const auto &call = LinkCalls[FailingLink->Call];
    IUnknown *link = (IUnknown *)*object, *holder = link;
    // When the interface is missing, nothing is swapped and the creation still succeeds.
    if (call.Holder && FAILED(link->QueryInterface(*call.Holder, (void **)&holder)))
        return result;
    // An object's first pointer is its table of methods, and the entry at call.Slot is swapped.
    FailingLink->Slot = &(*(void ***)holder)[call.Slot];
    FailingLink->Original = *FailingLink->Slot;
    PutSlot(FailingLink->Slot, call.Refused ? (void *)NoInterface : call.StandIn);
    // The reference taken to reach the holder's table is given back.
    if (holder != link)
        holder->Release();
    return result;
}

// FailingLink is set before the swap, so the first creation finds it.
LinkFault::LinkFault(LinkCall call) : Call(call)
{
    FailingLink = this;
    Swap.reset(new ImportSwap("ole32.dll", "CoCreateInstance", (void *)CreateFailingLink));
}

// The swap is undone first, then the table entry is put back, so objects still alive behave as
// normal again.
LinkFault::~LinkFault()
{
    Swap.reset();
    if (Slot)
        PutSlot(Slot, Original);
    FailingLink = NULL;
}

static LinkTargetAnswer *AnsweredLink;

// The target is converted to the ANSI code page. A target too long for room makes the conversion
// fail, and the call answers E_FAIL.
static HRESULT STDMETHODCALLTYPE AnsiTarget(void *, LPSTR file, int room, WIN32_FIND_DATAA *, DWORD)
{
    if (!WideCharToMultiByte(CP_ACP, 0, AnsweredLink->Target.c_str(), -1, file, room, NULL, NULL))
        return E_FAIL;
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE WideTarget(void *, LPWSTR file, int room, WIN32_FIND_DATAW *, DWORD)
{
    // room counts characters including the terminator, so with room 260 a target of up to 259
    // characters fits.
    if ((int)AnsweredLink->Target.size() >= room)
        return E_FAIL;
    lstrcpyW(file, AnsweredLink->Target.c_str());
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE NoTargetList(void *, LPITEMIDLIST *list)
{
    *list = NULL;
    return E_FAIL;
}

static HRESULT WINAPI CreateAnsweredLink(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID interfaceId,
                                         void **object)
{
    HRESULT result =
        ((decltype(&CoCreateInstance))AnsweredLink->Swap->Original)(classId, outer, context, interfaceId, object);
    IUnknown *link = FAILED(result) ? NULL : (IUnknown *)*object, *wide;
    // Tables are swapped once only, so once Slots[0] is set, later objects are left alone. An
    // object without the wide interface is not changed.
    if (!link || AnsweredLink->Slots[0] || FAILED(link->QueryInterface(IID_IShellLinkW, (void **)&wide)))
        return result;
    // GetPath follows IUnknown's three methods in both interfaces, GetIDList follows it.
    IUnknown *holders[3] = { link, wide, wide };
    void *standIns[3] = { (void *)AnsiTarget, (void *)WideTarget, (void *)NoTargetList };
    for (int i = 0; i < 3; i++) {
        AnsweredLink->Slots[i] = &(*(void ***)holders[i])[i < 2 ? 3 : 4];
        AnsweredLink->Originals[i] = *AnsweredLink->Slots[i];
        PutSlot(AnsweredLink->Slots[i], standIns[i]);
    }
    // The wide reference taken for the swap is given back, and the table stays swapped.
    wide->Release();
    return result;
}

LinkTargetAnswer::LinkTargetAnswer(const std::wstring &target) : Target(target)
{
    AnsweredLink = this;
    Swap.reset(new ImportSwap("ole32.dll", "CoCreateInstance", (void *)CreateAnsweredLink));
}

LinkTargetAnswer::~LinkTargetAnswer()
{
    Swap.reset();
    // Each swapped entry is put back after the creation swap is undone.
    for (int i = 0; i < 3; i++)
        if (Slots[i])
            PutSlot(Slots[i], Originals[i]);
    AnsweredLink = NULL;
}
