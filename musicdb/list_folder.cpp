// A folder's list: the first look at a folder walks it once (one level, no metadata) into the
// collecting table of the pass, copies the rows into a new list table in display order and
// registers it with its counts; later looks read the registration only.
//
//   lock ─ create list_tb_<n> ─ begin ─ empty MEDIA2/3 ─ walk ─ CUE clean-up ─ fill (kind 10)
//        ─ register (or drop when empty) ─ commit ─ unlock
//
// The database lock is held from the creation to the registration, so no other list takes the
// same number, and the pass's rows reach the file in one transaction.
#include <algorithm>
#include <memory>
#include <new>

#include "musicdb/db_private.h"
#include "musicdb/list_tables.h"
#include "quarn/system/list.h"

using namespace qn_musicdb;

namespace {

struct state_free {
    void operator()(qn_scan_state* s) const {
        if (s->roots) qn_list_destroy(s->roots);
        if (s->cue_covered) qn_list_destroy(s->cue_covered);
        delete s;
    }
};
using state_ptr = std::unique_ptr<qn_scan_state, state_free>;

constexpr int32_t kPathItemBytes = 260 * 2;

// Everything the pass needs, allocated before its table exists: a failure leaves nothing.
state_ptr new_state() {
    state_ptr s(new (std::nothrow) qn_scan_state{});
    if (!s) return nullptr;
    s->roots = qn_list_create_default(128, kPathItemBytes);
    s->cue_covered = qn_list_create_default(128, kPathItemBytes);
    if (!s->roots || !s->cue_covered) return nullptr;
    return s;
}

int32_t walk_mode_of(int32_t mode) { return mode == 2 || mode == 4 ? mode : 1; }

void set_up_state(qn_scan_state* s, const qn_folder_list_req& req, int32_t walk_mode) {
    s->break_flag = 0;
    s->song_limit = 50000;
    s->inserted = 0;
    s->opened_files = 0;
    s->keep_name = req.keep_name;
    s->drop_cue_covered = 1;
    s->read_duration = 0;
    s->connection = current_handle()->connection;
    s->mode_bits = req.mode_bits;
    s->no_folder_rows = req.no_folder_rows;
    s->walk_mode = walk_mode;
    s->media_order = 2;
}

void read_registration(const char16_t* key, qn_folder_counts* counts) {
    qn_manager_record m{};
    std::copy_n(key, text_length(key, 260), m.path);
    qn_get_manager_record_by_path(&m);
    counts->entries = m.count;
    counts->files = m.m3u_count;
    counts->folders = m.dir_count;
}

// The walk of one folder level into the pass's collecting table; the answer of the clean-up.
int32_t walk_folder(qn_scan_state* s, const char16_t* key) {
    delete_table(s->walk_mode == 2 ? 2 : 1);
    // The key is the folder followed by "\*".
    int32_t length = text_length(key, QN_SCAN_PATH_CHARS);
    if (length >= 2 && key[length - 2] == u'\\' && key[length - 1] == u'*') length -= 2;
    std::copy_n(key, length, s->path);
    s->path[length] = 0;
    char16_t folder[260] = {};
    std::copy_n(s->path, std::min(length, 259), folder);
    qn_scan_walk_folder(folder, s);
    return qn_scan_drop_cue_covered(s);
}

}  // namespace

int32_t qn_get_folder_list_id(qn_folder_list_req* req) {
    if (!req || !req->path || !req->counts || !req->record) return 1;
    db_guard guard;
    qn_music_db_handle* h = current_handle();
    if (!h || !h->connection) return 1;
    if (qn_get_table_id_by_path(req->path) >= 0) {
        read_registration(req->path, req->counts);
        return 0;
    }
    state_ptr state = new_state();
    if (!state) return 5;
    const int32_t n = create_list_table();
    if (n < 0) return n;

    qn_media_record* work = req->record;
    std::fill(std::begin(work->path), std::end(work->path), u'\0');
    std::copy_n(req->path, text_length(req->path, 260), work->path);
    work->id = req->mode == 0 || req->mode == 4 ? 1 : 2;
    work->list_id = n;
    const int32_t walk_mode = walk_mode_of(req->mode);
    set_up_state(state.get(), *req, walk_mode);

    const int32_t outer_walk_mode = qn_music_db_scan_walk_mode();
    qn_music_db_set_scan_walk_mode(walk_mode);
    begin_transaction(h->connection);
    const int32_t r = walk_folder(state.get(), req->path);
    qn_insert_record(10, req->reserved, work, -1);

    qn_folder_counts* c = req->counts;
    c->folders = state->folder_rows;
    c->files = state->file_rows;
    c->entries = qn_get_list_table_count(n);
    h->folder_count = c->folders;
    h->entry_count = c->entries;
    h->playlist_count = c->files;
    qn_register_list(n, work->path, c->entries, c->entries - c->folders - c->files, c->folders,
                     c->files);
    if (c->entries == 0) {
        // An empty folder keeps no list.
        qn_delete_folder_list(work->path);
        qn_drop_list_table(n);
    }
    c->songs = c->entries - c->folders - c->files;
    commit_transaction(h->connection);
    qn_music_db_set_scan_walk_mode(outer_walk_mode);
    return r;
}
