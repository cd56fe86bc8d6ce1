// The opening of a track by the player thread, in steps: the refusals (power-off has begun, the
// song's drive has gone), letting the playing track go, the source by the list's kind (a song
// file, a station, the renderer's track, a streaming song or its cached copy), the track's
// information and output settings, the open check, the engine's open under the open lock, and
// the track set up, or the failure handed to the skip rules.
//
// No engine call is made while the player lock is held: the engine's own thread calls the
// event handler, which takes the lock for short reads.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "app/dlna/dlna.h"
#include "app/music/music_private.h"
#include "app/music/player_thread_private.h"
#include "quarn/device/device.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"
#include "quarn/orlolink/orlolink.h"
#include "quarn/system/utf.h"

namespace {

constexpr const char* kTag = "qn_music_player";
constexpr int32_t kPathUnits = 260;

qn_music_player_state& P() { return *qn_music_player_get_instance(); }

// What the open finds out before the engine is asked.
struct open_plan {
    int32_t kind = 0;  // the list's source kind (qn_music_player_source_kind)
    int32_t flags = 0;
    int32_t caching = 0;  // the online cache setting
    bool from_cache = false;
    const qn_dlna_track* dlna = nullptr;
    qn_track_info info{};
    char16_t source[QN_PLAYER_URL_BYTES] = {};
    char16_t cache_file[kPathUnits] = {};
};

// The file lies on one of the device's own drives (the memory cards a: and b:, USB storage c:,
// e:, f:) and that drive is not mounted: the card was pulled out, the disk unplugged.
bool on_drive_gone(const char16_t* path) {
    if (!path || !path[0] || path[1] != u':') return false;
    const char16_t drive[] = {char16_t(path[0] | 0x20), u':', 0};
    if (std::u16string_view(u"abcef").find(drive[0]) == std::u16string_view::npos) return false;
    return system_if_storage_mounted(drive) == 0;
}

// The engine open flags of bits 16 to 23 of an open mode.
int32_t engine_flags(int32_t open_mode) {
    switch (open_mode & 0xFF0000) {
    case 0x10000:
        return 0x8;
    case 0x40000:
        return 0x108;
    default:
        return 0;
    }
}

// Nothing opens once power-off has begun (the song asked for stays the resume point), nor from
// a drive that has gone, whoever asked (a list reloaded after a removal, a step, a row still
// shown), and the person is told why: the player stays as it was.
bool refused(const qn_media_record* record, int32_t start_ms) {
    if (!record) return false;
    // Asked for before power-off began, served after: the list's index names it already.
    if (qn_music_player_refuse_open("open of a song asked for earlier")) {
        qn_music_player_hold_as_resume_point(record, start_ms);
        return true;
    }
    if (on_drive_gone(record->path)) {
        qn_log_debug(kTag, "open refused: drive %c: has gone\n", char(record->path[0] | 0x20));
        qn_music_player_drive_gone_notice(record->path[0]);
        return true;
    }
    return false;
}

// Lets the playing track go and takes up `record`: false when there is none to open. What the
// previous track's engine events posted is stale from here on; the requests queued meanwhile
// are served after this open, in their order.
bool take_up(const qn_media_record* record, open_plan* plan, int32_t* index) {
    qn_music_player_state& p = P();
    qn_music_player_track_taken_up();
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        *index = p.index;
        plan->kind = qn_music_player_source_kind(p.list_key);
    }
    plan->caching = int32_t(sys_data_get(SYS_DATA_ONLINE_CACHE));
    qn_log_debug(kTag, "online_cache_enable =%d\n", plan->caching);
    qn_music_player_forget_track();
    std::lock_guard<std::mutex> hold(*p.lock);
    qn_music_player_recount_nolock();
    if (!record) {
        p.play_result = 3;
        p.instance = 0;
        return false;
    }
    p.record = *record;
    // The song opened is the player's place; rows that left its list meanwhile move its row.
    qn_music_player_place_taken_nolock();
    qn_music_player_settle_nolock();
    return true;
}

// The source the engine opens and the track's information, by the list's kind: false when
// there is none (the renderer has no track, a streaming song has no address).
bool find_source(const qn_media_record* record, int32_t index, open_plan* plan) {
    qn_music_player_state& p = P();
    switch (plan->kind) {
    case 3: {
        p.busy = 1;
        char url[QN_PLAYER_URL_BYTES] = {};
        qn_music_player_get_param(QN_PLAYER_PARAM_STREAM_URL, url,
                                  reinterpret_cast<void*>(intptr_t(sizeof url)));
        if (url[0])
            qn_utf8_to_utf16(url, plan->source, QN_PLAYER_URL_BYTES);
        else
            qn_music_copy_text(plan->source, record->path, kPathUnits);
        std::lock_guard<std::mutex> hold(*p.lock);
        p.end_time = -1;
        return true;
    }
    case 4:
        plan->dlna = qn_dlna_get_track(index);
        if (!plan->dlna) return false;
        p.busy = 1;
        qn_music_copy_text(plan->source, plan->dlna->url, QN_PLAYER_URL_BYTES);
        qn_track_info_read(plan->dlna->url, &plan->info, -1);
        return true;
    case 1:
    case 2: {
        qn_online_cache_path(plan->kind, record, plan->cache_file, kPathUnits);
        if (plan->caching == 1 && qfaccessW(plan->cache_file, 0) == 0) {
            qn_music_copy_text(plan->source, plan->cache_file, kPathUnits);
            plan->from_cache = true;
            p.busy = 0;
        } else {
            qn_media_record copy = *record;
            if (qn_music_player_get_stream_url(plan->kind, &copy, plan->source) < 0) {
                p.busy = 0;
                return false;
            }
        }
        qn_track_info_from_record(&plan->info, record);
        return true;
    }
    default:
        qn_music_copy_text(plan->source, record->path, kPathUnits - 1);
        qn_track_info_read(record->path, &plan->info, record->cue_id);
        return true;
    }
}

// The output for the track (the digital filter, ReplayGain, a CUE track's own texts), its
// information handed to the player's record, and the engine's events pointed at the player.
// Answers where the track starts.
int32_t set_up_output(const qn_media_record* record, int32_t start_ms, open_plan* plan) {
    qn_music_player_state& p = P();
    if (plan->info.mqa_encoder) {
        plan->flags |= 0x400;
        system_if_set_digital_filter(2);
    } else {
        system_if_set_digital_filter(int32_t(sys_data_get(SYS_DATA_DIGITAL_FILTER)));
    }
    qn_gui_post_message(QN_MSG_OUTPUT_CHANGED);
    if (record->has_child_file == 1) qn_track_info_apply_cue(&plan->info, record);
    qn_music_player_apply_replaygain(&plan->info);
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        qn_music_copy_text(p.source, plan->source, QN_PLAYER_URL_BYTES);
        qn_track_info_free(&p.track_info);
        p.track_info = plan->info;  // the record owns the texts from here
    }
    qn_music_player_run_track_open_hook();
    qn_music_player_fill_record();
    p.engine_stopped = 2;
    av_set_notify(qn_music_player_on_event, nullptr);
    std::lock_guard<std::mutex> hold(*p.lock);
    p.begin_offset = record->begin_time;
    return start_ms == -1 ? record->begin_time : start_ms;
}

// The open check: sample rates and APE levels the decoder cannot keep up with.
bool decoder_keeps_up(const qn_track_info& info) {
    return info.sample_rate != 64000 &&
           !(info.codec_kind == QN_CODEC_APE &&
             (info.level > 4000 || (info.sample_rate > 96000 && info.level > 3000)));
}

// QN_HOLD_OPEN=<text>: the open of a song whose path holds the text waits, before the engine is
// asked, until another song is chosen or power-off begins, as a slow card or a large damaged
// file holds it; a test then acts during the open at its own pace.
void hold_for_test(const char16_t* path) {
    const char* held = std::getenv("QN_HOLD_OPEN");
    if (!held || !held[0]) return;
    char text[kPathUnits * 3] = {};
    qn_utf16_to_utf8(path, text, sizeof text);
    if (!std::strstr(text, held)) return;
    qn_log_debug(kTag, "open held until a choice: %s\n", text);
    qn_music_player_wait_for_choice();
}

// The element and path the engine opens.
void engine_source(const qn_media_record* record, const open_plan& plan, const char** element,
                   const char16_t** path) {
    *element = "file";
    *path = record->path;
    if (plan.kind == 3) {
        *element = std::u16string_view(plan.source).find(u".m3u8") != std::u16string_view::npos
                       ? "hls"
                       : "http";
        *path = plan.source;
    } else if (plan.kind == 4) {
        *element = "http";
        *path = plan.dlna->url;
    } else if (plan.kind == 1 || plan.kind == 2) {
        *element = plan.from_cache ? "file" : "http";
        *path = plan.source;
    }
}

// Asks the engine to open the track, `opening` (the open lock) taken first: its first events
// may come before av_open answers, and wait until the track is set up. 0 when power-off began
// first (nothing is asked, and the song stays the resume point) or the engine refused.
intptr_t ask_engine(const qn_media_record* record, int32_t start_ms, int32_t start,
                    const open_plan& plan, std::unique_lock<std::mutex>& opening, int32_t* error) {
    qn_music_player_state& p = P();
    hold_for_test(record->path);
    opening.lock();
    // The point of no return: power-off begins before this look (nothing is opened) or after
    // the engine has answered (the shutdown closes what it opened).
    std::unique_lock<std::mutex> no_return(qn_music_player_no_return_lock());
    if (qn_music_player_refuse_open("open under way")) {
        no_return.unlock();
        opening.unlock();
        p.busy = 0;
        qn_music_player_hold_as_resume_point(record, start_ms);
        return 0;
    }
    qn_music_player_track_opened(start, false);
    const av_render_options options{plan.flags, start, record->cue_id};
    const char* element;
    const char16_t* path;
    engine_source(record, plan, &element, &path);
    return av_open(path, element, &options, error);
}

// A streaming song opened from its address is copied into the online cache as it plays.
void cache_stream(const qn_media_record* record, const open_plan& plan) {
    if ((plan.kind != 1 && plan.kind != 2) || plan.caching != 1 || plan.from_cache) return;
    char url[QN_PLAYER_URL_BYTES] = {};
    qn_utf16_to_utf8(plan.source, url, sizeof url);
    if (qn_online_cache_fetch(url, plan.cache_file, record) != 1) return;
    const char16_t* name = plan.cache_file;
    for (const char16_t* c = plan.cache_file; *c; ++c)
        if (*c == u'\\') name = c + 1;
    qn_song_info_save(record->album_pic_path, name, record);
}

// The engine did not open the track: the player holds no track, and the failure's notice and
// skip rules follow.
void open_failed(const qn_media_record* record, int32_t error) {
    qn_music_player_state& p = P();
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        p.instance = 0;
        qn_track_info_free(&p.track_info);
        std::memset(&p.track_info, 0, sizeof p.track_info);
        qn_music_copy_text(p.failed_name, record->name, kPathUnits);
    }
    qn_log_error(kTag, "av player av_handle = NULL err=%d\n", error);
    qn_music_player_on_open_failed(error);
    orlolink_notify_error_code(1);
    p.busy = 0;
    qn_gui_post_message_ex(QN_MSG_LIST_REFRESH, 0, 0);
}

// The engine opened the track: the player's record takes it up and the screens, the renderer,
// the link and the resume point hear of it.
void track_set_up(const qn_media_record* record, int32_t start_ms, int32_t start,
                  const open_plan& plan, intptr_t instance) {
    qn_music_player_state& p = P();
    int32_t previous_index, end_time;
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        p.instance = instance;
        previous_index = p.prev_index;
        p.play_result = 0;
        p.position = start;
        p.duration = p.track_info.duration;
        p.end_time = record->end_time == -1 ? p.duration : record->end_time;
        end_time = p.end_time;
        if (std::u16string_view(p.cover_path) != record->path) p.cover_path[0] = 0;
    }
    qn_music_player_broadcast_track(previous_index);
    if (plan.kind == 4) {
        dmr_notify_set_duration(end_time / 1000);
        const int32_t s = start_ms < 0 ? 0 : start_ms / 1000;
        dmr_notify_set_position(s, s);
    }
    qn_music_player_sink_track_opened(record, start_ms);
    // The resume point follows every open; the history waits for the song's audio (STARTED).
    qn_music_player_save_breakpoint();
    orlolink_notify_error_code(0);
    system_if_hw_mute(0);
    // A station's tries keep their own count; a song's run of failures ends once it has played.
    if (plan.kind == 3) p.errors_in_row = 0;
}

}  // namespace

void qn_music_player_hold_as_resume_point(const qn_media_record* record, int32_t start_ms) {
    qn_music_player_state& p = P();
    qn_music_player_forget_track();
    {
        std::lock_guard<std::mutex> hold(*p.lock);
        p.record = *record;
        p.position = start_ms > 0 ? start_ms : 0;
        qn_music_player_place_taken_nolock();
    }
    qn_music_player_save_breakpoint();
}

int32_t qn_music_player_open_track(int32_t open_mode, const qn_media_record* record,
                                   int32_t start_ms) {
    if (refused(record, start_ms)) return -1;
    open_plan plan;
    int32_t index;
    if (!take_up(record, &plan, &index)) return -1;
    qn_log_debug(kTag, "open mode =%08x\n", uint32_t(open_mode));
    plan.flags = engine_flags(open_mode);
    if (!find_source(record, index, &plan)) return -1;
    const int32_t start = set_up_output(record, start_ms, &plan);
    int32_t error = -12;
    intptr_t instance = 0;
    std::unique_lock<std::mutex> opening(qn_music_player_open_lock(), std::defer_lock);
    if (decoder_keeps_up(plan.info)) {
        instance = ask_engine(record, start_ms, start, plan, opening, &error);
        if (!instance && !opening.owns_lock()) return -1;  // power-off began first
        if (instance) cache_stream(record, plan);
    }
    if (!instance) {
        if (opening.owns_lock()) opening.unlock();  // no source: no event to hold back
        open_failed(record, error);
        return -1;
    }
    track_set_up(record, start_ms, start, plan, instance);
    return 0;
}
