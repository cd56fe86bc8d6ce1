// The track information view "lv_vg_tidal_track_info_orlo": a small page with a streaming
// track's title, length, artist and album, opened from a row's menu and closed like any popup: by a
// tap beside its card or by Back.
#include <cstdio>
#include <cstring>

#include "app/tidal_search/search_private.h"
#include "musicdb/musicdb.h"
#include "quarn/activity/activity.h"
#include "quarn/graphics/canvas.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/widgets/textview.h"

namespace {

using namespace qn_search;

constexpr const char* kScreenFile = "orlo_tidal_track_info.view";
constexpr const char* kRootHandler = "vg_info_orlo";
constexpr const char* kGroup = "lv_vg_tidal_track_info_orlo";

// Given to the activity together with the record when the view is created, so closing the live
// view runs the same teardown as a direct destroy.
void destroy_live(void* record) {
    qn_tidal_track_info_destroy(static_cast<qn_tidal_track_info*>(record));
}

// A layout without the named text view just leaves that field out; the rest of the page still
// fills.
void show(qn_activity* a, const char* name, const char16_t* text) {
    if (qn_textview* tv = text_view(a, name)) tv->set_text(tv, text);
}

}  // namespace

// Units counts UTF-16 characters, not bytes. The output is terminated before anything else is
// tried, and a zero or negative length gives the "unknown" text from music.ini instead of a time.
void qn_tidal_duration_text(int32_t ms, char16_t* out, int32_t units) {
    if (!out || units <= 0) return;
    out[0] = 0;
    if (ms <= 0) {
        qn_get_text_from_ini("music.ini", "unknown", out, units);
        return;
    }
    char text[32];
    qn_song_length_text(ms, 0, text, sizeof text);
    widen(text, out, units);
}

qn_tidal_track_info* qn_tidal_track_info_create(qn_activity* a, const char* screen,
                                                const qn_media_record* record) {
    if (!a || !a->layout || !screen || !record) return nullptr;
    // Compares only as many characters as the caller passed, so "orlo_tidal_track_info" without
    // its ending matches too.
    if (std::strncmp(kScreenFile, screen, std::strlen(screen)) != 0) return nullptr;
    auto* info = static_cast<qn_tidal_track_info*>(qn_malloc(sizeof(qn_tidal_track_info)));
    if (!info) return nullptr;
    // Zeroing leaves the root handler without gestures; only its name is filled in below.
    std::memset(info, 0, sizeof *info);
    info->activity = a;
    if (sys_data_layout_path(info->desc.path, kScreenFile) <= 0) {
        qn_free(info);
        return nullptr;
    }
    // The layout file has to be added first, because the group looked up next comes from it.
    qn_layout_add_file(a->layout, info->desc.path, nullptr);
    info->group = find(a, kGroup, QN_LAYOUT_KIND_VIEWGROUP);
    info->view = info->group ? qn_activity_create_view(a, destroy_live, info) : nullptr;
    if (!info->view) {
        // Undoes the layout addition when the group was found but its view could not be created.
        if (info->group) qn_layout_remove_viewgroup(a->layout, kGroup);
        qn_free(info);
        return nullptr;
    }
    info->group->user_data = info;
    qn_view_set_on_refresh(info->group, fill_canvas);
    qn_activity_attach_view(a, info->view);
    qn_canvas_create(&a->canvases, info->view, 0, nullptr);
    std::snprintf(info->desc.handler.name, sizeof info->desc.handler.name, "%s", kRootHandler);
    qn_activity_bind_handlers(a, &info->desc.handler, 1);
    // No back arrow: a tap on the shade around the card closes the page.
    qn_view_handler backdrop{};
    std::snprintf(backdrop.name, sizeof backdrop.name, "%s", kGroup);
    backdrop.handlers.click = qn_activity_backdrop_click;
    qn_activity_bind_handlers(a, &backdrop, 1);
    char16_t duration[64];
    // The length is the span between the record's two times: 60000 to 245000 gives 185000 ms, and
    // equal times give the "unknown" text.
    qn_tidal_duration_text(record->end_time - record->begin_time, duration, 64);
    show(a, "lv_info_tv_title_value", record->name);
    show(a, "lv_info_tv_duration_value", duration);
    show(a, "lv_info_tv_artist_value", record->artist);
    show(a, "lv_info_tv_album_value", record->album);
    return info;
}

int32_t qn_tidal_track_info_destroy(qn_tidal_track_info* info) {
    if (!info) return -1;
    // Must come before the free: it reads the record, and the group's user_data still points at
    // it.
    take_down(info->activity, info->view);
    qn_free(info);
    return 0;
}
