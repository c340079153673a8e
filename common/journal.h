// The journal of an installation in progress, as both programs settle it:
// the setup writes down every change before it makes it (install/
// journalwriter.h), so that a failure undoes the run, and a run cut off by
// a killed process or a power cut is undone by the next run of the setup
// or of the uninstaller. Its records: journalformat.h.
#ifndef COMMON_JOURNAL_H
#define COMMON_JOURNAL_H

#include <windows.h>
#include "product.h"
#include "folders.h"

// A journal's path: a folder of up to the install folder's 519 characters,
// a backslash and its name.
#define JOURNAL_PATH_ROOM (2 * MAX_PATH + 16)
// The longest path a record holds, in ANSI or wide characters with its
// terminator: one in the longest install folder (INSTALL_PATH_ROOM), whose
// folder is then compared whole with the run's scope.
#define JOURNAL_TEXT_ROOM COMPARED_FOLDER_ROOM
// The largest journal written or acted on: far beyond what a run writes
// (a record is some hundred bytes), and small enough that any journal is
// settled within seconds.
#define JOURNAL_SIZE_LIMIT (1024 * 1024)

// The journal lives in a folder of its own that only SYSTEM and
// Administrators may change, made for each run under a name no other
// program can foresee, in the folder for all users' program data (else the
// Windows folder); a value of the machine's CurrentVersion key names it.
// A run for the current user alone keeps it in that user's local
// application data, where only that user, SYSTEM and Administrators may
// change it, named in the user's CurrentVersion key. Opens the scope's
// key (InstallScope); 1 when open.
int OpenJournalKey(int scope, REGSAM access, HKEY *key);
// Deletes the value that names the journal.
void ForgetJournal(int scope);
void ForgetJournalFolder(const char *path);

// The name a file goes aside by while the run may still be undone: its
// own with AsideSuffix, in ASIDE_ROOM bytes.
#define ASIDE_ROOM (JOURNAL_TEXT_ROOM + sizeof AsideSuffix)
char *AsideName(char *to, const char *path);
// No file there: nothing, or a folder, which is nobody's to move or delete.
int NoFileAt(const char *path);

// What settling a journal needs to know and tells besides. In: the
// program that settles it (or 0), which Windows lets neither be deleted
// nor replaced while it runs, and the run's scope (InstallScope). Out:
// whether that program is a file the run made, and whether a folder to
// remove once done had to stay.
struct SETTLING {
    const char *Running;
    int RunningMade;
    int FolderStayed;
    int Scope;
};
// Settles the journal open in `file` at `path` and closes it: made final
// when the run was done (`done`, or its last record says so), else undone
// from its last record; then deletes it and, undone, the folder the run
// made. 0 when it cannot be read whole, a record is damaged or out of the
// run's scope, or a change could not be undone: the journal then stays.
int SettleJournal(HANDLE file, const char *path, int done, SETTLING *settling);
// Removes a folder the run made, when it is empty.
void RemoveMadeFolder(const char *folder);

// Before a run changes anything: finishes the run of that scope the
// registry names as in progress, by undoing it, or by making it final when
// it was done. Only a journal that nobody but SYSTEM and Administrators (and,
// for the current user alone in a run without an administrator's rights,
// that user) could have written or changed is acted on, only when every record keeps to that run's scope,
// and only so far as a size and depth limit allow; any other is left as it
// is, with its path in `journal` (JOURNAL_PATH_ROOM bytes), and so is one
// a change of which could not be undone (a file held open). `running` (may
// be 0) is the program that calls it, when that run may have made or
// replaced it: it stays where it is, and an earlier copy of it set aside is
// deleted. Tells whether a journal stays, or whether the program running
// was a file that run made.
enum { RECOVERY_UNSETTLED, RECOVERY_SETTLED, RECOVERY_RUNNING_LEFT };
int RecoverJournal(int scope, const char *running, char *journal);

#endif
