// The file layer: stdio-like calls on device paths ("a:\playlist\x.m3u", "z:\unicode\",
// "v0:\theme\bg.png"). Drives A, B, C, D and Z are folders of the host's data tree; drive V
// reaches the entries of read-only ZIP packages mounted into an 8-slot table. Narrow paths are
// UTF-8, 16-bit paths are UTF-16. Paths never leave their drive; on Linux a failed read-only
// open or access test is retried once with a case-insensitive match per path component.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "quarn/system/system.h"

// ---------------------------------------------------------------------------------------------
// ZIP packages (drive V).

// One item of a package directory.
struct zfs_dir_item {
    uint32_t index;   // position in the central directory, from 0
    uint32_t offset;  // file offset of the entry's central directory file header
    char name[160];   // as stored, terminated; longer names are not taken into the directory
};

// An open package. Every entry of it reads through the one host stream; `lock` keeps each
// seek-and-read pair whole when entries of one package are read from several threads.
struct zfs_package {
    FILE* stream;
    uint16_t this_disk;
    uint16_t directory_disk;
    uint16_t entries_on_disk;
    uint16_t total_entries;
    uint32_t directory_size;
    uint32_t directory_offset;
    uint16_t comment_length;
    qn_list* directory;  // zfs_dir_item records
    int64_t file_size;   // bytes of the package file, the bound of every offset in it
    std::mutex lock;
};

// An open entry of a package.
struct zfs_file {
    uint16_t method;  // 0 stored, 8 deflated
    uint32_t compressed_size;
    uint32_t size;  // uncompressed size
    uint32_t external_attributes;
    uint32_t local_header_offset;
    uint16_t local_name_length;
    uint16_t local_extra_length;
    int64_t data_offset;
    int32_t has_reader;  // 0 for a directory entry: every read of it fails
    int32_t position;    // 0 .. size
    uint8_t* inflated;   // a deflated entry's whole content, inflated at open
};

zfs_package* zfs_open(const char* path);
int32_t zfs_close(zfs_package* package);
int32_t zfs_access(zfs_package* package, const char* name, int32_t mode);
zfs_file* zfs_fopen(zfs_package* package, const char* name, const char* mode);
int32_t zfs_fclose(zfs_package* package, zfs_file* file);
int32_t zfs_fread(zfs_package* package, void* buffer, int32_t item_size, int32_t count,
                  zfs_file* file);
int32_t zfs_fwrite(zfs_package* package, const void* data, int32_t item_size, int32_t count,
                   zfs_file* file);
int32_t zfs_fseek(zfs_package* package, zfs_file* file, int32_t offset, int32_t origin);
int32_t zfs_ftell(zfs_package* package, zfs_file* file);
int32_t zfs_feof(zfs_package* package, zfs_file* file);
char* zfs_fgets(zfs_package* package, char* buffer, int32_t size, zfs_file* file);
void zfs_strerror(int32_t code);
// Whether an entry name matches a walk pattern: "*.*" every name, "*rest" names holding rest,
// a plain name equal ignoring case.
int32_t zfs_name_match(const char* pattern, const char* name);
// Self-test: extracts every entry of the package into "a:\theme\". Not called by the system.
int32_t zfs_test(const char* path);

// ---------------------------------------------------------------------------------------------
// Files.

struct qf_file {
    zfs_file* entry;       // the open package entry, or null
    zfs_package* package;  // the package of that entry, or null
    FILE* stream;          // the host stream, or null
};

qf_file* qfopen(const char* path, const char* mode);
qf_file* qfopenW(const char16_t* path, const char* mode);
int32_t qfclose(qf_file* file);
int32_t qfread(void* buffer, int32_t item_size, int32_t count, qf_file* file);
int32_t qfwrite(const void* data, int32_t item_size, int32_t count, qf_file* file);
int32_t qfseek(qf_file* file, int32_t offset, int32_t origin);
int32_t qftell(qf_file* file);
int32_t qfeof(qf_file* file);
char* qfgets(char* buffer, int32_t size, qf_file* file);
int64_t qfseeki64(qf_file* file, int32_t offset, int32_t origin);
int64_t qftelli64(qf_file* file);
// A seek by a 64-bit offset (files of 2 GiB and more): 0, or -1.
int32_t qfseek64(qf_file* file, int64_t offset, int32_t origin);
// The length in bytes of a file open for reading, its position unmoved; -1 when unknown.
int64_t qflength(qf_file* file);

// Rewriting a file whole. `qfreplace_open` opens "<path>.new" beside the file for writing;
// `qfreplace_close` closes it and, when `keep` is non-zero and every byte reached the disk,
// renames it over `path` (0); otherwise the new file goes and the old one stays as it was (-1).
// A crash or a full card mid-write thus never leaves a cut file in place of a whole one.
qf_file* qfreplace_open(const char16_t* path);
int32_t qfreplace_close(qf_file* file, const char16_t* path, int32_t keep);

// Temporary files of the player's own whole-file writes. A writer notes the temporary path
// ("<file>.new" or "<file>.part": a drive path or one of the program's "..\..\data\..." paths)
// before it creates it; `qf_temp_sweep`, run at start-up, removes the noted files an earlier run
// left behind (a write cut short by a kill or a power loss) and answers how many, reading no more
// than the list's first 64 KB. Other names are not noted and never removed. `qfreplace_open` notes
// its file itself.
void qf_temp_note(const char* path);
void qf_temp_noteW(const char16_t* path);
int32_t qf_temp_sweep(void);

// ---------------------------------------------------------------------------------------------
// Paths, directories and sizes. Access modes: 0 exists, 2 write, 4 read, 6 both.

// Maps a 16-bit device path (drives A, B, C, D, Z; no drive means A) to the host path in
// `destination` (length units, cut to fit, terminated). 0, or -1 when the path names another
// drive or tries to leave its drive (the destination is then empty).
int32_t qf_map_path(char16_t* destination, const char16_t* path, int32_t length);
// Maps a narrow path (a drive path, or one of the program's own "..\..\data\..." paths) to the
// UTF-8 host path for a library that opens files itself (SQLite). 0, or -1 (and an empty
// destination) for a package path, a path leaving its folder or one that does not fit `size`.
int32_t qf_map_host_path(char* destination, const char* path, int32_t size);

int32_t qfaccess(const char* path, int32_t mode);
int32_t qfaccessW(const char16_t* path, int32_t mode);
int32_t qfremove(const char16_t* path);
// Whether a drive path names something: 1 it does, 0 it is gone (not found, its drive's root
// there), -1 cannot tell (the drive's root is missing, as with a card out, or the host answered
// an error other than not found). A deletion finished later must tell "gone" from "unreadable".
int32_t qfprobeW(const char16_t* path);
// 1 when a path may be deleted: a plain path on drive a:, b: or c: below the drive's root (no
// "." or ".." part, no empty part, no "/" or "*", no trailing "\"), else 0. Paths handed to a
// delete come from lists and playlists, whose entries come from outside.
int32_t qf_is_deletable_path(const char16_t* path);
// 1 when every folder of `path` between its drive's root and its last part is a real folder of
// the drive (not a symbolic link), so a file created there stays on the drive; else 0, also
// when a folder is missing or the path maps nowhere.
int32_t qf_folders_are_plain(const char16_t* path);
int32_t qfrename(const char16_t* old_path, const char16_t* new_path);
int32_t qfmkdir(const char16_t* path);
int32_t qfrmdir(const char16_t* path);
int32_t qfsize(const char16_t* path);

struct qf_stat {
    int64_t size;
    int32_t is_directory;
    int64_t time_create;  // seconds since 1970-01-01 00:00 UTC
    int64_t time_write;
};
// The host's file status of a narrow host path: 0, or -1 when it cannot be read.
int32_t qfstat(const char* host_path, qf_stat* out);

// ---------------------------------------------------------------------------------------------
// Directory listing.

enum : uint32_t {
    QF_ATTR_HIDDEN = 0x02,
    QF_ATTR_SYSTEM = 0x04,
    QF_ATTR_DIRECTORY = 0x10,
    QF_FIND_TIMES = 0x80000000u,  // qffindfirst option: times for every entry
};

struct qf_find {
    int32_t handle;
    int64_t size;
    uint32_t attrib;
    char16_t name[260];
    int64_t time_create;  // seconds since 1970-01-01 00:00 UTC
    int64_t time_write;
    int16_t want_times;
};

int32_t qffindfirst(const char16_t* pattern, qf_find* find, uint32_t options);
int32_t qffindnext(qf_find* find);
int32_t qffindclose(qf_find* find);

// ---------------------------------------------------------------------------------------------
// Package mounts.

struct qf_mount {
    zfs_package* package;  // null while the slot is free
    char name[16];
};

enum : int32_t { QF_MOUNT_SLOTS = 8 };

qf_mount* qfmount_table_create(void);
void qfmount_table_free(void);
int32_t qfmount(const char* package_path, const char* name);
int32_t qfunmount(const char* name);
qf_mount* qfmount_find(const char* name);
