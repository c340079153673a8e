// This run's journal as the setup writes it: each change written down on
// disk before it is made, then the whole run undone or made final. Settling
// and the records' format: common/journal.h, common/journalformat.h.
#ifndef INSTALL_JOURNALWRITER_H
#define INSTALL_JOURNALWRITER_H

#include <windows.h>

// Starts the journal for an installation into `folder`, for the scope's
// users (InstallScope), with the scope of
// the run (that folder and both Start Menus) and the registry keys it may
// change saved, and names it in the registry. `folderMade` says that this
// run made the folder, which an undo then removes. Returns JOURNAL_BEGUN;
// otherwise nothing was changed, and it tells what failed: the journal's
// file or folder, or the registry (a key that cannot be read or the name
// that cannot be written).
enum { JOURNAL_BEGUN, JOURNAL_FILE_FAILED, JOURNAL_REGISTRY_FAILED };
int BeginJournal(int scope, const char *folder, int folderMade, DWORD platformId, DWORD majorVersion);

// Each of these writes its record before the change is made: 0 when it
// could not be written (or no journal has begun), and the change must not
// be made.
// The earlier installation's folder, before anything in it changes: the
// run may act there too.
int NoteEarlierFolder(const char *folder);
// A file made where none was.
int NoteMade(const char *path);
// A file the run moves, by its ANSI or, on Windows NT, its wide names.
int NoteMoved(const char *from, const char *to);
int NoteMovedWide(const WCHAR *from, const WCHAR *to);
// A folder whose access list the run replaces: the list it had, a
// self-relative descriptor of `size` bytes, put back by an undo.
int NoteAccessChanged(const char *folder, const void *descriptor, DWORD size);
// A file that the run replaces or removes goes aside, by its name and
// AsideSuffix, until the run is done. 1 when it is aside or was not there.
int SetAside(const char *path);
// An earlier installation's folder, removed once the run is done.
int LeaveFolder(const char *folder);

// Puts everything back in reverse order and deletes the journal.
void UndoJournal(void);
// Makes the run final: what was set aside is deleted, the folders left are
// removed. 0 when such a folder had to stay, or the journal stays.
int CommitJournal(void);

// Writes every key of the product's table (ProductKey) to the journal's
// file, by its number: whether it exists, and for a key of the product's
// own its values (type and data) and subkeys. 0 when a key could not be
// read, nests deeper than SAVED_DEPTH_LIMIT, or the file could not be
// written.
int SaveProductKeys(HANDLE file, int scope, DWORD platformId, DWORD majorVersion);

#endif
