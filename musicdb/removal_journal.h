// The journal of noted deletions as a file beside the database: its entries, how they are read
// back whatever a crash left of them, and the writes with the syncs each needs. What the notes
// mean, and when one may go, is removal_notes.cpp's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qn_musicdb::journal {

// One deletion as the journal names it.
struct note {
    int64_t number = 0;
    int32_t cue_id = 0;
    int32_t id = 0;
    int32_t has_child_file = 0;  // 3: a folder
    std::u16string path;
    std::u16string key;
};

// Bytes that are no entry but were one: a note damaged after it was written.
struct span {
    uint64_t at = 0;
    uint64_t bytes = 0;
};

// What a read found: every whole note, in file order.
struct contents {
    std::vector<note> notes;
    std::vector<span> damaged;  // in file order
    uint64_t bytes = 0;         // the file's size
    uint64_t whole_end = 0;     // where the last whole entry ends
    int error = 0;  // errno when the file exists but could not be opened or read; 0 otherwise
};

// The entries as bytes, and back (`bytes` may hold anything: torn entries, junk).
std::string encode(const note& n);
contents parse(const std::string& bytes);

// An absent file reads as no notes.
contents read(const std::string& path);
// Appends one note and syncs it; the folder too when the append made the file. A failed
// append is cut off again. 0, or the errno of the failure.
int append(const std::string& path, const note& n);
// Appends the file's bytes as they are to `copy` (made when absent) and syncs them. 0 or errno.
int keep_copy(const std::string& path, const std::string& copy);
// Cuts the file to `bytes`, durably. 0 or errno.
int cut(const std::string& path, uint64_t bytes);
// The file holds exactly `notes` (written aside, synced, renamed over it, folder synced); none:
// the file goes (folder synced). 0 or errno.
int replace(const std::string& path, const std::vector<note>& notes);
// What is written to another file (the database's write-ahead log) reaches the disk; an absent
// file has nothing to sync. 0 or errno.
int sync_other(const std::string& path);

// Flushes to the disk since the start: all, those made while the caller held the database lock,
// and those of a folder.
struct sync_counts {
    int64_t all;
    int64_t under_db_lock;
    int64_t folders;
};
sync_counts syncs(void);

}  // namespace qn_musicdb::journal
