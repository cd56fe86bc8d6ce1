// The playlist name "vg_playlist_name_orlo" and the sound-effect preset name "vg_vsef_name_orlo":
// one field whose Enter calls the caller's done function directly; the caller reads the name
// from the screen's record and closes the screen.
#include "app/text_entry/text_entry_private.h"

namespace {

using namespace qn_text_entry;

qn_name_screen* record_of(qn_view* view) {
    return static_cast<qn_name_screen*>(view ? view->user_data : nullptr);
}

// The two screens differ in their names and in what yes does with an empty name.
struct name_def {
    const char* group;
    const char* field;
    const char* cursor;
    const char* icon;
    const char* empty_notice;  // null: an empty name does nothing
    // Passed on to the keyboard's descriptor by create().
    int32_t max_length;        // 0: the keyboard's own
};

constexpr name_def kPlaylist = {"vg_playlist_name_orlo", "playlist_name_tv_name", "playlist_name_iv_cursor",
                                "playlist_name_iv_code_hide", nullptr, 0};
// A sound-effect preset keeps 63 characters of its name.
constexpr name_def kPreset = {"vg_vsef_name_orlo", "vsef_name_tv_name", "vsef_name_iv_cursor",
                              "vsef_name_iv_code_hide", "name_empty", 63};

// A click handler is a plain function without room for extra context, so the definition is a
// template argument and each screen gets its own instance. Only yes checks for an empty name:
// Enter goes straight to the done function, which must therefore cope with an empty one.
template <const name_def& D>
int32_t on_yes(qn_view* view, wmt_view*, wmt_event*) {
    qn_name_screen* s = record_of(view);
    if (!s) return 1;
    if (is_empty(s->name)) {
        if (D.empty_notice) notice(s->activity, D.empty_notice, kShortNoticeMs);
    } else if (s->done) {
        // The done function may close the screen and free the record, so s must not be used after
        // this call. No keyboard click is running on this path, so current_activity() falls back
        // to the current UI activity.
        s->done(0);
    }
    return 1;
}

int32_t on_no(qn_view* view, wmt_view*, wmt_event*) {
    close_screen(record_of(view));
    return 1;
}

// The layouts have no password field; its binding finds nothing.
int32_t on_nothing(qn_view*, wmt_view*, wmt_event*) { return 1; }

// The record has no flag for showing the text plainly; the toggle works on the keyboard found
// through the activity, and the names say which group and icon belong to it.
template <const name_def& D>
int32_t on_icon(qn_view* view, wmt_view*, wmt_event*) {
    if (qn_name_screen* s = record_of(view)) toggle_keyboard_password(s->activity, D.group, D.icon);
    return 1;
}

void destroy_live(void* record) { close_screen(record); }

constexpr click_binding kPlaylistClicks[] = {{"playlist_name_tv_password", on_nothing},
                                             {"playlist_name_tv_yes", on_yes<kPlaylist>},
                                             {"playlist_name_tv_no", on_no},
                                             {"playlist_name_iv_code_hide", on_icon<kPlaylist>}};
constexpr const char* kPlaylistElements[] = {"playlist_name_tv_title", "playlist_name_tv_name",
                                             "playlist_name_tv_yes", "playlist_name_tv_no",
                                             "playlist_name_iv_code_hide"};
// The group name here must equal kPlaylist.group: the screen opens under this one, while the
// keyboard and the find function use the other. The counts 4 and 5 must follow the two arrays.
constexpr screen_def kPlaylistScreen = {"orlo_playlist_name.view", "vg_playlist_name_orlo", destroy_live,
                                        kPlaylistClicks, 4, kPlaylistElements, 5};

constexpr click_binding kPresetClicks[] = {{"vsef_name_tv_password", on_nothing},
                                           {"vsef_name_tv_yes", on_yes<kPreset>},
                                           {"vsef_name_tv_no", on_no},
                                           {"vsef_name_iv_code_hide", on_icon<kPreset>}};
constexpr const char* kPresetElements[] = {"vsef_name_tv_title", "vsef_name_tv_name", "vsef_name_tv_yes",
                                           "vsef_name_tv_no", "vsef_name_iv_code_hide"};
constexpr screen_def kPresetScreen = {"orlo_vsef_name.view", "vg_vsef_name_orlo", destroy_live,
                                      kPresetClicks, 4, kPresetElements, 5};

// Yes reads the done function from the record and Enter gets it from the keyboard, so both are
// given the same one. The field is not emptied first: while it shows its placeholder from the ini
// file the keyboard puts the cursor at 0, whereas another text of five characters would put it at
// 5.
qn_name_screen* create(qn_activity* a, const char* layout, const screen_def& screen, const name_def& def,
                       void (*done)(int32_t)) {
    auto* s = static_cast<qn_name_screen*>(open_screen(a, layout, screen, sizeof(qn_name_screen)));
    if (!s) return nullptr;
    s->done = done;
    open_keyboard(a, def.group, def.field, def.cursor, s->name, done, QN_KEYBOARD_LOWER, 0,
                  def.max_length);
    return s;
}

}  // namespace

qn_name_screen* qn_playlist_name_create(qn_activity* a, const char* layout, void (*done)(int32_t)) {
    return create(a, layout, kPlaylistScreen, kPlaylist, done);
}

int32_t qn_playlist_name_destroy(qn_name_screen* s) { return close_screen(s); }

// The way for a done function, which is only passed 0, to reach the typed name. It must run before
// the screen is destroyed, as the name lives in the record.
qn_name_screen* qn_playlist_name_find(qn_activity* a) {
    return static_cast<qn_name_screen*>(group_record(a, kPlaylist.group));
}

qn_name_screen* qn_vsef_name_create(qn_activity* a, const char* layout, void (*done)(int32_t)) {
    return create(a, layout, kPresetScreen, kPreset, done);
}

int32_t qn_vsef_name_destroy(qn_name_screen* s) { return close_screen(s); }

// Both find functions return the same type, so the compiler will not notice a mix-up; only the
// group name tells the two screens apart.
qn_name_screen* qn_vsef_name_find(qn_activity* a) {
    return static_cast<qn_name_screen*>(group_record(a, kPreset.group));
}
