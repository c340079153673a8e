// The journal of an installation in progress: every change is written down
// on disk before it is made, so that a failure undoes the run, and a run
// cut off by a killed process or a power cut is undone by the next run of
// the setup or of the uninstaller.
#ifndef COMMON_JOURNAL_H
#define COMMON_JOURNAL_H

#include <windows.h>

// A journal's path: a folder of up to the install folder's 519 characters,
// a backslash and its name.
#define JOURNAL_PATH_ROOM (2 * MAX_PATH + 16)
// The longest path a record holds, in ANSI or wide characters with its
// terminator: one in the longest install folder (INSTALL_PATH_ROOM).
#define JOURNAL_TEXT_ROOM (3 * MAX_PATH + 2)

// The journal lives in a folder of its own that only SYSTEM and
// Administrators may change, made for each run under a name no other
// program can foresee, in the folder for all users' program data (else the
// Windows folder); a value of the machine's CurrentVersion key names it.
// Starts it for an installation into `folder`, with the scope of the run
// (that folder and both Start Menus) and the registry keys it may change
// saved, and names it in the registry. `folderMade` says that this run made
// the folder, which an undo then removes. Returns 0 when begun; otherwise
// nothing was changed, and it tells what failed: the journal's file or
// folder, or the registry (a key that cannot be read or the name that
// cannot be written).
enum { JOURNAL_BEGUN, JOURNAL_FILE_FAILED, JOURNAL_REGISTRY_FAILED };
int BeginJournal(const char *folder, int folderMade, DWORD platformId, DWORD majorVersion);
// The earlier installation's folder, before anything in it changes: the run
// may act there too.
int NoteEarlierFolder(const char *folder);

// Each of these writes its record before the change is made; without a
// journal (a step run on its own) a change is final at once. 0 when the
// record could not be written, and the change must not be made.
// A file made where none was.
int NoteMade(const char *path);
// A file the run moves, by its ANSI or, on Windows NT, its wide names.
int NoteMoved(const char *from, const char *to);
int NoteMovedWide(const WCHAR *from, const WCHAR *to);
// A folder whose access list the run replaces: the list it had, a
// self-relative descriptor of `size` bytes, put back by an undo.
int NoteAccessChanged(const char *folder, const void *descriptor, DWORD size);
// A file that the run replaces or removes goes aside, by its name and
// AsideSuffix, until the run is done; without a journal it is deleted.
// 1 when it is aside, gone, or was not there.
int SetAside(const char *path);
// An earlier installation's folder, removed once the run is done; without a
// journal at once. 0 when it had to stay: it is not empty.
int LeaveFolder(const char *folder);

// Removes a folder the run made, when it is empty.
void RemoveMadeFolder(const char *folder);
// Puts everything back in reverse order and deletes the journal.
void UndoJournal(void);
// Makes the run final: what was set aside is deleted, the folders left are
// removed. 0 when such a folder had to stay, or the journal stays.
int CommitJournal(void);

// Before a run changes anything: finishes the run the registry names as in
// progress, by undoing it, or by making it final when it was done. Only a
// journal that nobody but SYSTEM and Administrators could have written or
// changed is acted on, only when every record keeps to that run's scope,
// and only so far as a size and depth limit allow; any other is left as it
// is, with its path in `journal` (JOURNAL_PATH_ROOM bytes), and so is one
// a change of which could not be undone (a file held open). `running` (may
// be 0) is the program that calls it, when that run may have made or
// replaced it: it stays where it is, and an earlier copy of it set aside is
// deleted. Tells whether a journal stays, or whether the program running
// was a file that run made.
enum { RECOVERY_UNSETTLED, RECOVERY_SETTLED, RECOVERY_RUNNING_LEFT };
int RecoverJournal(const char *running, char *journal);
// The largest journal written or acted on: far beyond what a run writes
// (a record is some hundred bytes), and small enough that any journal is
// settled within seconds.
#define JOURNAL_SIZE_LIMIT (1024 * 1024)

#endif
