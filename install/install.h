// The installation steps: everything that reads or changes files and the registry.
#ifndef INSTALL_H
#define INSTALL_H

#include "../setup/state.h"
#include "../common/keys.h"
#include "../common/pathvalue.h"
#include "../common/productfiles.h"
#include "../common/folders.h"
#include "../common/sha256.h"

// The SHA-256 digest of each shipped file as the build staged it. Every
// setup folder's Setup.exe is linked with the table of its own folder.
struct SHIPPEDDIGEST {
    const char *File;
    BYTE Digest[SHA256_BYTES];
};
extern const SHIPPEDDIGEST ShippedDigests[COPIED_FILE_COUNT];

// Each step that can fail returns 0 when done, or the number of the message
// that says what failed; the caller shows it.
UINT LoadAgreementText(const char *setupFolder);

void DefaultInstallDir(void);
// The folder and shortcut the install-folder page starts with: those the
// command line gives, or the default folder and, on the NT family, the
// shortcut for all users, else the current user's.
void ProposeInstallDir(void);
BYTE ProposedShortcut(void);
// Only the NT family has a Start Menu for all users, and only an
// installation for all users puts a shortcut there.
int AllUsersShortcutAllowed(void);
// A run without pages takes them as the page would on Next.
UINT TakeProposedChoices(void);
// Checks the typed InstallPath and creates the folder when it is missing.
UINT PrepareInstallDir(void);

// On Windows NT the install folder is as safe as the Program Files folder:
// SYSTEM and Administrators may change it, Users may read and run what it
// holds, and it takes nothing from its parent. The descriptor of that list
// in DESCRIPTOR_ROOM DWORDs, with `owner` (may be NULL: the maker's).
PSECURITY_DESCRIPTOR ProgramFilesDescriptor(DWORD *room, const void *owner);
// What a folder the run makes is made with: that list on Windows NT for all
// users, its descriptor in `room`; NULL (the parent's) elsewhere.
SECURITY_ATTRIBUTES *MadeFolderSecurity(SECURITY_ATTRIBUTES *security, DWORD *room);
// An install folder that was there and that others may change is taken only
// when it holds nothing but an earlier installation, and never when it is a
// drive's root: IDS_OPEN_FOLDER, naming it. FolderOpen then says that the
// run secures it. For the current user alone, only an elevated run looks,
// and takes no folder that others than the user may change.
UINT CheckFolderAccess(void);
// Once the journal has begun and before anything is written into it: the
// open folder's list as it was is written down, and that list replaces it.
// Fails, naming it, when it cannot be secured, or when it holds anything
// else by then.
UINT SecureInstallFolder(void);

// The install folder is never entered through a junction or a symbolic
// link: IDS_LINKED_PATH, naming the first of its folders (from the drive's
// root) that is one.
UINT RefuseLinkedFolder(const char *path);
// Nor the earlier installation's folder, nor a product or settings file
// that the run deletes, moves or replaces: checked before anything changes.
UINT RefuseLinkedFiles(void);
// On Windows NT, the install folder's true name in WIDE_PATH_CHARS wide
// characters when its ANSI form is another (a short form), and its length;
// 0 when the ANSI form is its name.
int TrueInstallFolder(WCHAR *to);

// The folder of an earlier installation that the registry records, in
// PREVIOUS_PATH_ROOM bytes; 0 when none is recorded from a drive's root.
#define PREVIOUS_PATH_ROOM (MAX_PATH + 1)
int FindPreviousInstall(char *oldPath);
// Before anything changes: an installation for the other scope's users
// (InstallScope) stays as it is, and this run installs nothing:
// IDS_OTHER_SCOPE, naming for whom and where it is.
UINT RefuseOtherScope(void);
// Tells whether a folder is the one this setup program runs from: its
// product files are then the setup's own and must not be deleted.
int IsSetupFolder(const char *folder);
// Never fails: what goes wrong is said in boxes of its own, and the setup
// goes on. The earlier installation goes aside, written down in the journal,
// and its folder is removed only once the installation is done.
void RemovePreviousInstall(HWND owner);
// Told when the earlier installation's folder stays: it holds more than
// what the run removed.
inline constexpr char RemoveFailed[] =
    "Setup could not remove a previous version's folder, possibly because it is not empty! "
    "Setup will continue.";
// Before anything changes: 1 when no product file that the run would delete
// or replace is in use. Otherwise the user may close the program and retry;
// 0 when the user cancels, or at once in a run without pages (the message's
// insert is then StepMessageInsert).
int ProductFilesFree(HWND owner);
UINT CopyProductFiles(const char *setupFolder);
// Any failure of the registry or the shortcut is the registry's message.
UINT WriteRegistryEntries(void);
UINT CreateStartMenuShortcut(HWND owner);

#endif
