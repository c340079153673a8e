// The journal as it is on disk: what each record holds, and how a record
// cut off by a power cut differs from a damaged one.
#ifndef COMMON_JOURNALFORMAT_H
#define COMMON_JOURNALFORMAT_H

#include <windows.h>

// The file starts with the mark and the format; a journal of another format,
// a later program's, is left alone.
inline constexpr DWORD JournalMark = 0x4A6E4342;   // "BCnJ"
inline constexpr DWORD JournalFormat = 2;
// Its folder's name starts with this, followed by sixteen hexadecimal digits.
inline constexpr char JournalFolderPrefix[] = "Bcj";
// The records, each its kind (a DWORD), the size of what follows (a DWORD)
// and its texts, ANSI or wide with their terminators, padded to four bytes.
// A record cut off by a power cut, one whose size runs past the file's end,
// was never acted on and ends the journal where it starts; any other record
// that is not as written here is a damaged journal, which nothing acts on.
enum {
    RECORD_SCOPE,         // the install folder, both Start Menus, and the user's SID after them
    RECORD_FOLDER_MADE,   // the install folder: removed last
    RECORD_KEYS,          // the registry keys as they were
    RECORD_MADE,          // a file made: deleted
    RECORD_ASIDE,         // a file renamed aside: it comes back
    RECORD_MOVED,         // a file moved, from and to: moved back
    RECORD_MOVED_WIDE,    // the same by wide names
    RECORD_LEAVE,         // a folder to remove once done
    RECORD_DONE,          // the run is done: only what makes it final is left
    RECORD_ACCESS,        // a folder's access list as it was, after its path
    RECORD_EARLIER,       // the earlier installation's folder
    RECORD_KINDS
};
// The texts of each kind of record, and whether it is wide.
inline constexpr BYTE RecordTexts[RECORD_KINDS] = { 3, 1, 0, 1, 1, 2, 2, 1, 0, 1, 1 };
struct RECORDHEAD {
    DWORD Kind, Size;
};
// A size no record has: a record whose size is written after it.
#define SIZE_UNKNOWN 0xFFFFFFFF
// Each record takes a multiple of four bytes.
#define RECORD_ALIGN 4

// The keys' record holds each key of the product's table (common/keys.h)
// in its order: the key's number and whether it existed (DWORDs), then for
// a key of the product's own that existed what it held, each item a DWORD
// tag: a value (its name, then its type, size and data), a subkey (its
// name, then what it holds the same way), or the key's end.
enum { SAVED_END, SAVED_VALUE, SAVED_SUBKEY };
// How deep a saved key's subkeys may nest: far beyond what the product
// writes, and little enough that a damaged journal costs no more than that.
#define SAVED_DEPTH_LIMIT 64

#endif
