// The song information page: ten lines (album, year, genre, size, duration, format, sample rate,
// bits, bit rate, channels), each a localised label followed by its value, and a worker thread
// `qn_song_info` that looks for MQA in the file when the record does not say so. The worker never
// touches the page: it hands the refresh to the GUI thread through a GUI message, and a page that
// is gone by then is simply not found. Destroying the page waits for the worker.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>

#include "app/music/lyrics.h"
#include "app/music/music.h"
#include "musicdb/musicdb.h"
#include "quarn/activity/activity.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/unicode/unicode.h"
#include "quarn/widgets/textview.h"

struct qn_song_info_view_state {
    qn_view* root = nullptr;          // "lv_vg_info_orlo"
    qn_theme_view* page = nullptr;    // the scene view of the layout file
    const char* layout_file = nullptr;
    std::thread worker;
    std::atomic<int32_t> cancel{0};
    std::atomic<int32_t> running{0};
    void (*refresh)(qn_song_info_view_state* state) = nullptr;
    qn_media_record record{};  // the worker's copy; it sets the MQA flag
    intptr_t ticket = 0;       // how a GUI message finds this page
};

namespace {

constexpr const char* kTag = "qn_song_info";
constexpr const char* kRoot = "lv_vg_info_orlo";
constexpr int32_t kLineUnits = 259;

struct layout_row {
    const char* file;
    const char* handler_name;
};
const layout_row kLayouts[] = {{"orlo_song_info.view", "vg_info_orlo"}};

// Pages that are open, by ticket: GUI thread only (creation, destruction, the refresh message).
std::map<intptr_t, qn_song_info_view_state*> g_pages;
intptr_t g_next_ticket = 0;

std::atomic<qn_song_info_mqa_fn> g_mqa_test{qn_is_mqa_file};

std::u16string text_of(const char* key) {
    char16_t buffer[kLineUnits + 1] = {};
    qn_get_text_from_ini("music.ini", key, buffer, kLineUnits);
    buffer[kLineUnits] = 0;
    return buffer;
}

std::u16string from_utf8(const std::string& text) {
    std::u16string out(text.size() + 1, 0);
    qn_utf8_to_ucs2(text.c_str(), out.data(), int32_t(out.size()));
    out.resize(std::char_traits<char16_t>::length(out.c_str()));
    return out;
}

// A value made as 8-bit text, or "unknown" when there is none.
std::u16string value_or_unknown(const std::string& value) {
    return value.empty() ? text_of("unknown") : from_utf8(value);
}

std::string format_of(const char* format, int32_t a, int32_t b = 0, int32_t c = 0) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

void set_line(qn_view* group, const char* name, const char* label, const std::u16string& value) {
    auto* tv = reinterpret_cast<qn_textview*>(qn_activity_find_view_by_name(group, name));
    if (!tv) return;
    std::u16string line = text_of(label) + value;
    if (line.size() > kLineUnits) line.resize(kLineUnits);
    tv->set_text(tv, line.c_str());
}

// Runs on the GUI thread: refreshes the page of the ticket when it is still open.
void apply_refresh(intptr_t ticket) {
    auto it = g_pages.find(ticket);
    if (it != g_pages.end() && it->second->refresh) it->second->refresh(it->second);
}

void worker_main(qn_song_info_view_state* state) {
    qn_thread_set_name(kTag);
    qn_app_print_wide(u"mqa_snifer_running", 0, nullptr);
    if (!state->cancel.load() && state->record.path[0] &&
        g_mqa_test.load()(state->record.path, state->record.name) == 0) {
        state->record.mqa = 1;
        qn_gui_post_message_ex(QN_MSG_GUI_CALL, reinterpret_cast<intptr_t>(&apply_refresh),
                               state->ticket);
    }
    state->running.store(0);
}

void start_worker(qn_song_info_view_state* state, const qn_media_record* record) {
    state->record = *record;
    state->refresh = qn_song_info_refresh;
    state->running.store(1);
    try {
        state->worker = std::thread(worker_main, state);
    } catch (const std::system_error&) {
        state->running.store(0);
        qn_log_error(kTag, "malloc thread stack error.\n");
    }
}

// Opens the layout file as one more scene view of the activity whose destroy function is the
// page's own.
bool open_page(qn_song_info_view_state* state, qn_activity* activity) {
    char path[260];
    if (!state->layout_file || sys_data_layout_path(path, state->layout_file) == 0) return false;
    qn_layout_add_file(activity->layout, path, nullptr);
    if (!qn_layout_find_node(activity->layout, kRoot, QN_LAYOUT_KIND_VIEWGROUP)) return false;
    state->page = static_cast<qn_theme_view*>(qn_malloc(sizeof(qn_theme_view)));
    if (!state->page) return false;
    *state->page = {};
    wmt_view* view = qn_activity_create_view(activity, [](void* s) {
        qn_song_info_view_destroy(s);
    }, state);
    if (!view) return false;
    state->page->view = view;
    // The widgets of the file exist once its layer does.
    state->root = qn_layout_find_view(activity->layout, kRoot, QN_LAYOUT_KIND_VIEWGROUP);
    if (!state->root) return false;
    qn_view_set_user_data(state->root, state);
    qn_activity_attach_view(activity, view);
    qn_canvas_create(&activity->canvases, view, 0, nullptr);
    qn_view_handler handlers[2] = {};
    std::snprintf(handlers[0].name, sizeof handlers[0].name, "%s", kLayouts[0].handler_name);
    // No back arrow: a tap on the backdrop around the panel closes the page.
    std::snprintf(handlers[1].name, sizeof handlers[1].name, "%s", kRoot);
    handlers[1].handlers.click = qn_activity_backdrop_click;
    qn_activity_bind_handlers(activity, handlers, 2);
    return true;
}

// A library row may lack what only the file knows (its size, its codec): a local file fills
// them in from its own header before the page shows them.
qn_media_record completed(const qn_media_record& r) {
    qn_media_record out = r;
    const std::u16string_view path(r.path);
    const char* codec = sa_get_codec_name(r.format);
    const bool local = !path.empty() && !path.starts_with(u"http");
    if (!local || (r.size > 0 && codec && codec[0])) return out;
    qn_track_info info{};
    if (qn_track_info_read(r.path, &info, r.cue_id) == 0) {
        if (out.size <= 0) out.size = int32_t(info.file_size);
        if (!codec || !codec[0]) out.format = info.codec_kind;
        if (out.sample_rate <= 0) out.sample_rate = info.sample_rate;
        if (out.bit <= 0) out.bit = info.bits;
        if (out.bit_rate <= 0) out.bit_rate = info.bit_rate;
        if (out.channel <= 0) out.channel = info.channels;
    }
    qn_track_info_free(&info);
    return out;
}

}  // namespace

std::string qn_song_info_size_text(int32_t bytes) {
    if (bytes <= 0) return "";
    const float mib = float(bytes) / 1048576.0f;
    if (bytes >= 1048576) {
        const int32_t whole = int32_t(mib);
        return format_of("%d.%02d MB", whole, int32_t((mib - float(whole)) * 100.0f));
    }
    return format_of("%d KB", int32_t(mib * 1000.0f));
}

std::string qn_song_info_duration_text(int32_t ms) {
    if (ms <= 0) return "";
    char text[32];
    qn_song_length_text(ms, 0, text, sizeof text);
    return text;
}

std::string qn_song_info_rate_text(int32_t hz) {
    return hz > 0 ? format_of("%d.%dKHz", hz / 1000, hz % 1000 / 100) : "";
}

std::string qn_song_info_bits_text(int32_t bits) {
    if (bits == 1) return "1 bit";
    return bits > 1 ? format_of("%d bits", bits) : "";
}

void qn_song_info_view_fill(qn_song_info_view_state* state, const qn_media_record* r) {
    if (!state || !state->root || !r) return;
    qn_view* group = qn_activity_find_view_by_name(state->root, "lv_info_vg_bg");
    if (!group) return;
    const char* codec = r->mqa ? "MQA" : sa_get_codec_name(r->format);
    set_line(group, "lv_info_tv_album", "album", r->album);
    set_line(group, "lv_info_tv_year", "year", value_or_unknown(r->year > 0 ? format_of("%d", r->year) : ""));
    set_line(group, "lv_info_tv_genre", "genre", r->genre);
    set_line(group, "lv_info_tv_size", "size", value_or_unknown(qn_song_info_size_text(r->size)));
    set_line(group, "lv_info_tv_duration", "duration",
             value_or_unknown(qn_song_info_duration_text(r->end_time - r->begin_time)));
    set_line(group, "lv_info_tv_format", "format", from_utf8(codec ? codec : ""));
    set_line(group, "lv_info_tv_sample_rate", "sample_rate",
             value_or_unknown(qn_song_info_rate_text(r->sample_rate)));
    set_line(group, "lv_info_tv_bit", "bit", value_or_unknown(qn_song_info_bits_text(r->bit)));
    set_line(group, "lv_info_tv_bit_rate", "bit_rate",
             value_or_unknown(r->bit_rate > 0 ? format_of("%d kbps", r->bit_rate / 1000) : ""));
    set_line(group, "lv_info_tv_channel", "channel",
             value_or_unknown(r->channel > 0 ? format_of("%d", r->channel) : ""));
}

void qn_song_info_refresh(qn_song_info_view_state* state) {
    if (!state) return;
    qn_song_info_view_fill(state, &state->record);
    if (state->page && state->page->view) qn_view_invalidate(state->page->view, state->root);
}

int32_t qn_song_info_layout_find(const char* layout_name, const char** file) {
    if (!layout_name) return -1;
    for (const layout_row& row : kLayouts) {
        if (std::strncmp(row.file, layout_name, std::strlen(layout_name)) != 0) continue;
        if (file) *file = row.file;
        return 0;
    }
    return -1;
}

qn_song_info_view_state* qn_song_info_view_create(qn_activity* activity, const char* layout_name,
                                                  const qn_media_record* record) {
    if (!activity || !record) return nullptr;
    auto* state = new (std::nothrow) qn_song_info_view_state();
    if (!state) return nullptr;
    qn_song_info_layout_find(layout_name, &state->layout_file);
    state->ticket = ++g_next_ticket;
    g_pages[state->ticket] = state;
    if (!open_page(state, activity)) {
        // Nothing of the page is shown: undo what was made.
        if (state->page && state->page->view) {
            qn_song_info_view_destroy(state);
        } else {
            qn_free(state->page);
            g_pages.erase(state->ticket);
            delete state;
        }
        return nullptr;
    }
    const qn_media_record shown = completed(*record);
    qn_song_info_view_fill(state, &shown);
    if (record->mqa == 0) start_worker(state, &shown);
    return state;
}

int32_t qn_song_info_view_destroy(void* object) {
    auto* state = static_cast<qn_song_info_view_state*>(object);
    if (!state) return -1;
    state->cancel.store(1);
    if (state->worker.joinable()) state->worker.join();
    g_pages.erase(state->ticket);
    qn_theme_close_view(state->page);  // canvas, layer, live view and layout subtree
    delete state;
    return 0;
}

void qn_song_info_set_mqa_test(qn_song_info_mqa_fn test) {
    g_mqa_test = test ? test : qn_is_mqa_file;
}

int32_t qn_song_info_worker_running(const qn_song_info_view_state* state) {
    return state ? state->running.load() : 0;
}

wmt_view* qn_song_info_get_view(const qn_song_info_view_state* state) {
    return state && state->page ? state->page->view : nullptr;
}
