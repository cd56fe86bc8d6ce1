// The list cover loader: one thread "cover_parser" per list view that receives the visible rows,
// looks a cover up for each into a per-row bitmap and hands the rows back to the list view
// through its done callback. It gives way while the album cover loader runs, and a pass stops
// at the next row (or directory entry, decoded picture row, online fetch) once the list view
// clears the running flag for a touch or a scroll.
//
//   wake --> running? --> take the request rows --> look each row up --> hand the rows back
//              '-- no: "cover parse exit"           (online rows are handed back at once)
#include <cstring>

#include "app/music/cover_list_private.h"
#include "app/music/music.h"
#include "audio/audio.h"
#include "lists/listview/gestures.h"
#include "quarn/graphics/bitmap.h"
#include "quarn/guiservices/system_record.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/host/host.h"

namespace {

constexpr const char* kTag = "cover_parser";

void wait_album_loader(qn_cover_parser* p) {
    while (qn_album_cover_state() == 1 && p->quit.load() == 0) qn_sleep(10);
}

bool take_requests(qn_cover_parser* p) {
    cover_hold h(p->lock);
    if (p->requests.empty()) return false;
    for (const qn_cover_item& row : p->requests) {
        if (p->running.load() == 0) {
            cover_list_log_exit(__LINE__);
            return false;
        }
        p->work.push_back(row);
    }
    return true;
}

// Looks the work rows up; false when the pass was stopped.
bool process(qn_cover_parser* p) {
    p->finished.clear();
    for (size_t i = 0; i < p->work.size(); ++i) {
        wait_album_loader(p);
        p->row_index = static_cast<int32_t>(i);
        qn_cover_item& row = p->work[i];
        if (row.state != 0) continue;
        row.target = p->targets[i];
        const bool found = cover_list_lookup(p, row);
        {
            cover_hold h(p->lock);
            row.found = found ? 1 : 0;
            if (found && p->online.load() != 0 && p->done) p->done(p, p->list_name, &row);
        }
        if (p->running.load() == 0) {
            cover_list_log_exit(__LINE__);
            return false;
        }
        p->finished.push_back(row);
    }
    return true;
}

int32_t is_mqa_row(const qn_cover_parser* p, const qn_cover_item& row) {
    return qn_is_song_listview(p->list_name) == 1 && qn_app_get_audio_type(row.path) == 1 &&
                   qn_is_mqa_file(row.path, row.name) == 0
               ? 1
               : 0;
}

void hand_back(qn_cover_parser* p) {
    for (size_t i = 0; i < p->finished.size(); ++i) {
        p->row_index = static_cast<int32_t>(i);
        if (p->running.load() == 0) {
            cover_list_log_exit(__LINE__);
            return;
        }
        {
            cover_hold h(p->lock);
            qn_cover_item& row = p->finished[i];
            row.mqa = is_mqa_row(p, row);
            if (p->done) p->done(p, p->list_name, &row);
        }
        qn_sleep(10);
    }
}

void thread_main(qn_cover_parser* p, qn_mutex started) {
    qn_thread_set_name(kTag);
    qn_mutex_unlock(started);
    while (p->quit.load() == 0) {
        qn_mutex_lock(p->wake, QN_WAIT_FOREVER);
        if (p->quit.load() != 0) break;
        // The wakes posted so far are answered by this pass, whose rows reach the screen.
        const int32_t taken = p->wakes.exchange(0);
        if (p->running.load() != 0) {
            wait_album_loader(p);
            if (take_requests(p) && process(p) && p->online.load() == 0) hand_back(p);
        } else {
            cover_list_log_exit(__LINE__);
        }
        p->work.clear();
        // The list's cover timer has been answered by this wake: a pending run would only ask
        // again for the rows just served.
        qn_listview_kill_timer(QN_LISTVIEW_COVER_TIMER);
        qn_window_work_end(taken);
    }
}

void release(qn_cover_parser* p) {
    qn_window_work_end(p->wakes.exchange(0));
    for (qn_bitmap* target : p->targets) qn_bitmap_free(target);
    for (qn_mutex m : {p->lock, p->wake})
        if (m) qn_mutex_destroy(m);
    delete p;
}

}  // namespace

void cover_list_log_exit(int32_t line) { qn_log_debug(kTag, "line =%d,cover parse exit\n", line); }

int32_t cover_list_cancel_test(void* parser, int32_t, int32_t) {
    if (static_cast<qn_cover_parser*>(parser)->running.load() != 0) return 0;
    cover_list_log_exit(__LINE__);
    return 1;
}

qn_cover_parser* qn_cover_parser_init(qn_cover_parser_done_fn done, const char* list_name,
                                      const qn_bitmap* templ, int32_t targets) {
    if (list_name == nullptr || templ == nullptr) return nullptr;
    auto* p = new (std::nothrow) qn_cover_parser;
    if (p == nullptr) return nullptr;
    p->done = done;
    cover_copy_text(p->list_name, list_name);
    if (targets > QN_COVER_ROW_TARGETS_MAX) targets = QN_COVER_ROW_TARGETS_MAX;
    for (int32_t i = 0; i < targets; ++i) {
        qn_bitmap* target = qn_bitmap_create(templ->width, templ->height, templ->format);
        if (target == nullptr) break;
        memset(target->pixels, 0, static_cast<size_t>(target->size));
        p->targets.push_back(target);
    }
    qn_get_text_from_ini("exception.ini", "unknow_album", p->no_album, QN_COVER_PATH_UNITS);
    p->no_album[QN_COVER_PATH_UNITS - 1] = 0;
    if (const qn_system* system = qn_system_get()) p->cover_switch = system->cover_switch;
    p->lock = qn_mutex_create(1);
    p->wake = qn_mutex_create(0);
    qn_mutex started = qn_mutex_create(0);
    if (!p->lock || !p->wake || !started) {
        if (started) qn_mutex_destroy(started);
        release(p);
        return nullptr;
    }
    p->thread = std::thread(thread_main, p, started);
    qn_mutex_lock(started, QN_WAIT_FOREVER);
    qn_mutex_destroy(started);
    return p;
}

void qn_cover_parser_request(qn_cover_parser* p, int32_t kind, intptr_t a, intptr_t b) {
    if (p == nullptr) return;
    cover_hold h(p->lock);
    switch (kind) {
    case QN_COVER_REQ_ROWS: {
        // Never more rows than row targets: row i is looked up into target i.
        auto* const* rows = reinterpret_cast<qn_cover_item* const*>(a);
        int32_t count = static_cast<int32_t>(b);
        if (rows == nullptr || count < 0) count = 0;
        if (count > static_cast<int32_t>(p->targets.size()))
            count = static_cast<int32_t>(p->targets.size());
        p->requests.clear();
        p->row_count = count;
        for (int32_t i = 0; i < count; ++i)
            if (rows[i]) p->requests.push_back(*rows[i]);
        break;
    }
    case QN_COVER_REQ_EMBEDDED: p->embedded = static_cast<int32_t>(a); break;
    case QN_COVER_REQ_FOLDER: p->folder = static_cast<int32_t>(a); break;
    case QN_COVER_REQ_ONLINE: p->online = static_cast<int32_t>(a); break;
    case QN_COVER_REQ_RUNNING: p->running = static_cast<int32_t>(a); break;
    case QN_COVER_REQ_DROP:
        cover_copy_path(p->drop_path, reinterpret_cast<const char16_t*>(a));
        break;
    default: break;  // 4 and 6 change nothing
    }
}

void qn_cover_parser_wake(qn_cover_parser* p) {
    if (!p || !p->wake) return;
    p->wakes.fetch_add(1);
    qn_window_work_begin();
    qn_mutex_unlock(p->wake);
}

qn_cover_parser* qn_cover_parser_free(qn_cover_parser* p) {
    if (p == nullptr) return nullptr;
    p->running = 0;
    p->quit = 1;
    qn_mutex_unlock(p->wake);
    if (p->thread.joinable()) p->thread.join();
    release(p);
    return nullptr;
}

int32_t qn_cover_parser_row_index(const qn_cover_parser* p) { return p ? p->row_index.load() : -1; }
int32_t qn_cover_parser_online(const qn_cover_parser* p) { return p ? p->online.load() : 0; }
int32_t qn_cover_parser_row_count(const qn_cover_parser* p) { return p ? p->row_count.load() : 0; }

int32_t qn_cover_parser_cache_count(qn_cover_parser* p) {
    if (p == nullptr) return 0;
    cover_hold h(p->lock);
    return static_cast<int32_t>(p->cache.size());
}
