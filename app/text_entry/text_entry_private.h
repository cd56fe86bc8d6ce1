// What the keyboard element, the entry screens and the dialogs share: finding and redrawing
// the elements of a screen, the UTF-8 form of a field, the masked form of a password, the
// pressed look of the yes and no texts, and the opening and taking down of a screen's layer.
#pragma once

#include <cstdint>

#include "app/text_entry/text_entry.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

namespace qn_text_entry {

constexpr const char* kKeyboardGroup = "vg_keyboard_orlo";
constexpr const char* kKeyboardLayout = "orlo_keyboard";
constexpr const char* kWifiTexts = "wifi.ini";
constexpr int32_t kNoticeMs = 2000;
constexpr int32_t kShortNoticeMs = 1000;

// The activity whose keyboard or screen is being used: the one of the keyboard whose Enter is
// running, else the running activity.
qn_activity* current_activity(void);

qn_textview* text_view(qn_activity* activity, const char* name);
qn_imageview* image_view(qn_activity* activity, const char* name);
// The record that a screen keeps as its view group's user data, or null.
void* group_record(qn_activity* activity, const char* group);
// Marks the element for a redraw of its screen's layer.
void redraw(qn_activity* activity, const char* group, qn_view* view);
void set_text(qn_activity* activity, const char* group, const char* name, const char16_t* text);
// True when the text view shows the placeholder `key` of `file`.
bool shows_placeholder(qn_activity* activity, const char* name, const char* file, const char* key);
// Clears a placeholder from the field and redraws it.
void clear_placeholder(qn_activity* activity, const char* group, const char* name, const char* key);
// One "*" per character into `out` (QN_TEXT_ENTRY_CHARS).
void mask(const char16_t* text, char16_t* out);
// The field as UTF-8 into `out` (QN_TEXT_ENTRY_UTF8 bytes).
void to_utf8(const char16_t* text, char* out);
bool is_empty(const char16_t* text);
void notice(qn_activity* activity, const char* name, int32_t ms);
// The icon of a show/hide toggle: picture 1 shown, 0 hidden.
void show_icon(qn_activity* activity, const char* group, const char* name, int32_t shown);

// The layer of a screen: finds the layout among `files` that begins with `layout`, parses it,
// creates the layer with `destroy` and the record as its view group's user data, sets the
// plain canvas refresh, attaches it and binds `handlers` (the root first). False, with nothing
// left behind, when the layout or the layer cannot be made.
struct layer_request {
    const char* const* files;
    int32_t file_count;
    const char* layout;
    const char* group;
    void (*destroy)(void* record);
    void* record;
    char* path;             // 260 bytes, filled
    qn_view_handler* root;  // named after the group; its handlers are bound with `children`
    const qn_view_handler* children;
    int32_t child_count;
};
wmt_view* open_layer(qn_activity* activity, const layer_request& request);
// Takes the screen's layer down by its view group name.
void take_down(qn_activity* activity, wmt_view* view);
// The canvas refresh of the keyboard and of every entry screen: the group's colour.
int32_t fill_canvas(qn_view* group, wmt_view* layer, qn_canvas* canvas);

// Opens the keyboard on a field of a screen (the entry screens: page 0, no locks, the
// keyboard's own maximum length).
qn_keyboard* open_keyboard(qn_activity* activity, const char* group, const char* field,
                           const char* cursor, char16_t* buffer, void (*done)(int32_t),
                           int32_t page = QN_KEYBOARD_LOWER, int32_t locks = 0,
                           int32_t max_length = 0);

// The pressed look of the yes and no texts: down marks and redraws (consumed), a move with the
// mark clears it (not consumed), up with the mark clears it (consumed).
int32_t press_down(qn_view* view, wmt_view* layer, wmt_event* event);
int32_t press_move(qn_view* view, wmt_view* layer, wmt_event* event);
int32_t press_up(qn_view* view, wmt_view* layer, wmt_event* event);

// The two-field screens (network name or user, and password): their names and the state they
// share in their records.
struct two_field_def {
    const char* group;
    const char* user;
    const char* password;
    const char* user_cursor;
    const char* password_cursor;
    const char* icon;
    const char* user_placeholder;  // key of "wifi.ini"
    void (*done)(int32_t value);
};
struct two_field_state {
    char16_t* user;
    char16_t* password;
    int32_t* keyboard_on_password;
    int32_t* show_password;
};
void keyboard_on_user(qn_activity* activity, const two_field_def& def, const two_field_state& s);
void keyboard_on_password(qn_activity* activity, const two_field_def& def, const two_field_state& s);
// The show/hide icon: flips the screen's flag and shows the password accordingly.
void toggle_password(qn_activity* activity, const two_field_def& def, const two_field_state& s);
// The handlers of a login screen with a user and a password field. The record R has `activity`,
// `user`, `password`, `keyboard_on_password` and `show_password`; `Def` names the screen's views
// and its `done` is this set's `done`; `LogIn` sends both fields on; `Destroy` closes the screen.
template <typename R, const two_field_def& Def, void (*LogIn)(R*), int32_t (*Destroy)(R*)>
struct login_screen {
    static two_field_state state(R* s) {
        return {s->user, s->password, &s->keyboard_on_password, &s->show_password};
    }
    static R* of(qn_view* view) { return static_cast<R*>(view ? view->user_data : nullptr); }
    // Both fields filled logs in; otherwise what is missing is named, except that Enter on a
    // filled user name moves on to the password.
    static void check(R* s, bool from_enter) {
        if (is_empty(s->user)) {
            notice(s->activity, "user_empty", kNoticeMs);
        } else if (!is_empty(s->password)) {
            LogIn(s);
        } else if (!from_enter || s->keyboard_on_password) {
            notice(s->activity, "password_empty", kNoticeMs);
        } else {
            keyboard_on_password(s->activity, Def, state(s));
        }
    }
    static void done(int32_t) {
        if (auto* s = static_cast<R*>(group_record(current_activity(), Def.group))) check(s, true);
    }
    static int32_t on_user(qn_view* view, wmt_view*, wmt_event*) {
        if (R* s = of(view)) keyboard_on_user(s->activity, Def, state(s));
        return 1;
    }
    static int32_t on_password(qn_view* view, wmt_view*, wmt_event*) {
        if (R* s = of(view)) keyboard_on_password(s->activity, Def, state(s));
        return 1;
    }
    static int32_t on_yes(qn_view* view, wmt_view*, wmt_event*) {
        if (R* s = of(view)) check(s, false);
        return 1;
    }
    static int32_t on_no(qn_view* view, wmt_view*, wmt_event*) {
        Destroy(of(view));
        return 1;
    }
    static int32_t on_icon(qn_view* view, wmt_view*, wmt_event*) {
        if (R* s = of(view)) toggle_password(s->activity, Def, state(s));
        return 1;
    }
    static void destroy_live(void* record) { Destroy(static_cast<R*>(record)); }
};
// The icon of a single-field screen: flips the keyboard's flag; nothing without a keyboard.
void toggle_keyboard_password(qn_activity* activity, const char* group, const char* icon);
// The child bindings of a screen: clicks of `clicks` (element name, handler) and the pressed
// look with a click for yes and no. Fills `out` (at most 8).
struct click_binding {
    const char* name;
    qn_view_gesture_fn click;
};
int32_t make_bindings(const click_binding* clicks, int32_t count, qn_view_handler* out);
// Gives the record to the named elements as their user data.
void give_record(qn_activity* activity, const char* const* names, int32_t count, void* record);

// The screen records begin alike: layer, layout block, activity.
struct screen_head {
    wmt_view* view;
    qn_entry_layout* layout;
    qn_activity* activity;
};

struct screen_def {
    const char* file;   // the layout file
    const char* group;  // its view group
    void (*destroy)(void* record);
    const click_binding* clicks;
    int32_t click_count;
    const char* const* elements;  // those that carry the record
    int32_t element_count;
};

// Allocates the record (zeroed, `size` bytes, beginning with a screen_head) and its layout
// block and opens the layer; null, with everything freed, on failure.
void* open_screen(qn_activity* activity, const char* layout, const screen_def& def, size_t size);
// Closes the keyboard, takes the layer down and frees the record.
int32_t close_screen(void* record);

}  // namespace qn_text_entry
