// What the player keeps across runs and tells others: the resume point and the resume file, the
// bookkeeping at every track start (the history entry once the song's audio has begun), the
// current index kept right across list edits, and what the Bluetooth sink is sent.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/bluetooth_orlo/bluetooth_orlo.h"
#include "app/music/music.h"
#include "app/music/music_private.h"
#include "lists/listview/listview.h"
#include "musicdb/musicdb.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/bluetooth_files.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/host/host.h"
#include "quarn/sysdata/sysdata.h"

namespace {

constexpr const char* kTag = "qn_music_player";

// The resume file, little-endian as the host writes it.
struct resume_record {
    int32_t magic;
    int32_t index;
    int32_t cue_mark;  // the song's CUE index + 2; 0 in a file that does not say
    int32_t reserved[2];
    int32_t first_offset;
    int32_t second_offset;
    int32_t context_word;
    char16_t key[260];
    uint8_t reserved_tail[40];
};
static_assert(sizeof(resume_record) == QN_RESUME_FILE_BYTES);
static_assert(offsetof(resume_record, first_offset) == 20);
static_assert(offsetof(resume_record, key) == 32);

int32_t (*g_count_lookup)(const char16_t*) = nullptr;
int32_t (*g_position_lookup)(const char16_t*, const qn_media_record*) = nullptr;

int32_t row_count(const char16_t* key) { return qn_music_player_row_count(key); }

int32_t row_position(const char16_t* key, const qn_media_record* record) {
    return qn_music_player_row_position(key, record);
}

bool is_streaming_key(const char16_t* key) { return qn_app_is_online_source(key, nullptr) == 1; }

bool resume_host_path(char* path, size_t size) {
    return qf_map_host_path(path, QN_RESUME_FILE, int32_t(size)) == 0 && path[0];
}

// Writes the whole content to a new file beside the target and renames it over the target, so
// a stop midway leaves the old file or the new one, never a part.
int32_t replace_file(const char* path, const void* data, size_t size) {
    char temp[1100];
    std::snprintf(temp, sizeof temp, "%s.new", path);
    const int fd = ::open(temp, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return -1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    const bool written = done == size && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || std::rename(temp, path) != 0) {
        ::unlink(temp);
        return -1;
    }
    return 0;
}

// The Bluetooth sink's position of a track: CUE tracks count from their begin offset.
int32_t sink_position(int32_t ms, const qn_media_record& record, int32_t begin_offset) {
    return record.has_child_file == 1 ? ms - begin_offset : ms;
}

// The resume point as the file names it: the breakpoint's song (its path, and the CUE index the
// file keeps) found in the list, wherever rows that left the list since have moved it (a
// removal the database's open replayed, one the player had not yet settled); -1 when it is not
// found or the file does not say.
int32_t resume_row(const char16_t* key, const resume_record& r) {
    const auto* path = reinterpret_cast<const char16_t*>(sys_data_get(SYS_DATA_BREAKPOINT_PLAY_PATH));
    if (!path || !path[0] || r.cue_mark == 0) return -1;
    qn_media_record song{};
    qn_music_copy_text(song.path, path, 260);
    song.cue_id = r.cue_mark - 2;
    return qn_music_player_find_row(key, &song);
}

}  // namespace

int32_t qn_music_player_row_count(const char16_t* key) {
    return g_count_lookup ? g_count_lookup(key) : qn_get_table_record_count(key);
}

int32_t qn_music_player_row_position(const char16_t* key, const qn_media_record* record) {
    return g_position_lookup ? g_position_lookup(key, record) : qn_get_record_position(key, record);
}

void qn_music_player_set_db_lookups(int32_t (*count)(const char16_t*),
                                    int32_t (*position)(const char16_t*, const qn_media_record*)) {
    g_count_lookup = count;
    g_position_lookup = position;
    qn_music_player_set_count_lookup(count);
}

int32_t qn_music_player_save_list_file(void) {
    char path[1040];
    if (!resume_host_path(path, sizeof path)) return -1;
    qn_music_player_state* p = qn_music_player_get_instance();
    resume_record r{};
    bool fill = false;
    if (p->lock) {
        std::lock_guard<std::mutex> hold(*p->lock);
        qn_music_player_settle_nolock();
        fill = !is_streaming_key(p->list_key) && std::u16string_view(p->list_key) != u"dlna";
        r.magic = QN_RESUME_MAGIC;
        r.index = p->index;
        if (p->record.path[0]) r.cue_mark = p->record.cue_id + 2;
        r.first_offset = p->first_offset;
        r.second_offset = p->second_offset;
        std::memcpy(r.key, p->list_key, sizeof r.key);
    }
    // The radio list's third value travels with the file; loading never reads it back.
    int32_t a = 0, b = 0, c = 0;
    if (qn_context_get(QN_CONTEXT_RADIO_LIST, nullptr, &a, &b, &c) == 0) r.context_word = c;
    // A streaming or DLNA list leaves the file empty.
    qf_temp_note((std::string(QN_RESUME_FILE) + ".new").c_str());
    return replace_file(path, &r, fill ? sizeof r : 0);
}

int32_t qn_music_player_load_list_file(void) {
    char path[1040];
    std::FILE* file = resume_host_path(path, sizeof path) ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        qn_log_error(kTag, "open Y:\\music_list.lst fail\n");
        return -1;
    }
    resume_record r{};
    const size_t got = std::fread(&r, 1, sizeof r, file);
    std::fclose(file);
    if (got != sizeof r || r.magic != QN_RESUME_MAGIC) return -1;
    // A file from elsewhere may hold an unterminated key or a negative index.
    r.key[259] = 0;
    if (r.index < 0 || r.first_offset < 0 || r.second_offset < 0) return -1;
    qn_music_player_state* p = qn_music_player_get_instance();
    if (!p->lock) return -1;
    // The database is asked without the player lock held.
    const bool empty = row_count(r.key) == 0;
    if (!empty) {
        const int32_t row = resume_row(r.key, r);
        const int32_t lead = r.first_offset + r.second_offset;
        if (row >= lead) r.index = row - lead;
    }
    {
        std::lock_guard<std::mutex> hold(*p->lock);
        std::memcpy(p->list_key, r.key, sizeof p->list_key);
        p->index = r.index;
        p->first_offset = r.first_offset;
        p->second_offset = r.second_offset;
        qn_music_player_place_taken_nolock();
    }
    if (empty) return -1;
    return r.index + r.first_offset + r.second_offset;
}

void qn_music_player_save_breakpoint(void) {
    if (sys_data_get(SYS_DATA_BREAKPOINT_PLAY) == 0) {
        sys_data_set(SYS_DATA_BREAKPOINT_PLAY_PATH, intptr_t(u""));
        return;
    }
    qn_music_player_state* p = qn_music_player_get_instance();
    if (!p->lock) return;
    char16_t record_path[260];
    int32_t time;
    {
        std::lock_guard<std::mutex> hold(*p->lock);
        qn_music_copy_text(record_path, p->record.path, 260);
        const int32_t position = p->position.load();
        time = sys_data_get(SYS_DATA_BREAKPOINT_PLAY) == 2 && position > 0 ? position
                                                                          : p->record.begin_time;
    }
    sys_data_set(SYS_DATA_BREAKPOINT_PLAY_PATH, intptr_t(record_path));
    sys_data_set(SYS_DATA_BREAKPOINT_PLAY_TIME, time);
    qn_music_player_save_list_file();
}

void qn_music_player_on_track_started(const qn_media_record* record) {
    qn_music_player_save_breakpoint();
    qn_music_player_add_history(record);
}

void qn_music_player_add_history(const qn_media_record* record) {
    if (!record) return;
    // A song whose audio begins once power-off has begun is not written down.
    if (qn_music_player_refuse_open("history row")) return;
    char16_t key[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    const std::u16string_view k(key);
    if (k == u"history" || k == u"dlna" || is_streaming_key(key) || k.starts_with(u"net_radio"))
        return;
    qn_media_record copy = *record;
    qn_music_player_complete_record(&copy);
    if (record->cue_id != -1) copy.end_time = record->end_time;
    const int32_t encoder = qn_music_player_get_song_info()->mqa_encoder;
    copy.quality = (copy.quality & 0xFF) | (encoder << 4);
    qn_update_history_table(&copy, 50);
    qn_listview_history_refresh();
}

void qn_music_player_list_changed(const char16_t* key) {
    if (!key) return;
    char16_t current[260] = {};
    qn_media_record record;
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, current, nullptr);
    qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, &record, nullptr);
    if (std::u16string_view(key) == current && record.path[0])
        qn_music_player_relocate_index(&record, key);
}

void qn_music_player_relocate_index(const qn_media_record* record, const char16_t* key) {
    if (!record || !key) return;
    const std::u16string_view k(key);
    if (k == u"collect") {
        const int32_t at = row_position(u"collect", record);
        if (at >= 0) qn_music_player_set_param(QN_PLAYER_PARAM_INDEX, at, 0);
    } else if (k == u"history") {
        // The history shows the newest first.
        const int32_t at = row_position(u"history", record);
        if (at >= 0)
            qn_music_player_set_param(QN_PLAYER_PARAM_INDEX, row_count(u"history") - 1 - at, 0);
    }
    qn_gui_post_message(QN_MSG_SONG_COUNT);
}

void qn_music_player_on_item_removed(int32_t row) {
    qn_music_player_state* p = qn_music_player_get_instance();
    if (!p->lock) return;
    int32_t count;
    {
        std::lock_guard<std::mutex> hold(*p->lock);
        count = qn_music_player_recount_nolock();
        if (count > 0) {
            if (row == p->index)
                p->index = std::min(p->index, count - 1);
            else if (row < p->index)
                p->index -= 1;
        }
    }
    if (count <= 0) qn_music_player_close();
    qn_gui_post_message(QN_MSG_SONG_COUNT);
}

void qn_bluetooth_set_mediainfo(const qn_media_record* record) {
    if (!record) return;
    qn_music_player_state* p = qn_music_player_get_instance();
    char16_t title[260], artist[260], album[260], genre[260];
    qn_get_text_from_ini("exception.ini", "unknow_artist", artist, 260);
    qn_get_text_from_ini("exception.ini", "unknow_album", album, 260);
    qn_get_text_from_ini("exception.ini", "unknow_genre", genre, 260);
    int32_t begin_offset = 0;
    {
        std::unique_lock<std::mutex> hold;
        if (p->lock) hold = std::unique_lock<std::mutex>(*p->lock);
        const qn_track_info& t = p->track_info;
        qn_music_copy_text(title, t.title && t.title[0] ? t.title : record->name, 260);
        if (t.artist && t.artist[0]) qn_music_copy_text(artist, t.artist, 260);
        if (t.album && t.album[0]) qn_music_copy_text(album, t.album, 260);
        if (t.genre && t.genre[0]) qn_music_copy_text(genre, t.genre, 260);
        begin_offset = p->begin_offset;
    }
    const int32_t length = record->end_time - begin_offset;
    qn_log_debug(kTag, "%s end_time = %d\n", "qn_bluetooth_set_mediainfo", length);
    bluetooth_sink_send_mediainfo(title, artist, album, genre, length);
}

void qn_music_player_sink_track_opened(const qn_media_record* record, int32_t start) {
    if (!record) return;
    const int32_t begin = qn_music_player_get_instance()->begin_offset;
    qn_bluetooth_set_mediainfo(record);
    bluetooth_sink_send_status("stopped");
    bluetooth_sink_send_position(start == -1 ? 0 : sink_position(start, *record, begin));
    bluetooth_sink_send_status("playing");
}

void qn_music_player_sink_seek(int32_t ms) {
    qn_music_player_state* p = qn_music_player_get_instance();
    bluetooth_sink_send_status("stopped");
    bluetooth_sink_send_position(sink_position(ms, p->record, p->begin_offset));
    bluetooth_sink_send_status("playing");
}

void qn_music_player_sync_link(void) {
    if (!qn_music_player_is_open()) return;
    qn_media_record record;
    int32_t position = 0, begin = 0;
    qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, &record, nullptr);
    qn_music_player_get_param(QN_PLAYER_PARAM_POSITION, &position, nullptr);
    begin = qn_music_player_get_instance()->begin_offset;
    qn_bluetooth_set_mediainfo(&record);
    bluetooth_sink_send_status("stopped");
    const int32_t now = sink_position(position, record, begin);
    qn_log_debug(kTag, "cur_time = %d\n", now);
    bluetooth_sink_send_position(now);
    bluetooth_sink_send_status(qn_music_player_get_state() == 1 ? "paused" : "playing");
}
