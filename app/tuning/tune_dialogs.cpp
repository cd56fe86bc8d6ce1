// The tuning's dialogs: "tune_set" (range rows, the built-in choice, save and load; its texts
// grey while a built-in tuning is on; closing saves the settings), "tune_preset_tuning",
// "tune_reset", and the preset questions "vsef_cover" and "vsef_remove". None times out.
#include <cstring>
#include <new>
#include <string>

#include "app/tuning/tune_private.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/layout/layout.h"
#include "lists/listview/listview.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/list.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

namespace {

constexpr uint32_t kGrey = 0xFF848484;
constexpr int32_t kSuccessMs = 1000;
constexpr int32_t kSavedMs = 2000;

int32_t preset() { return int32_t(sys_data_get(SYS_DATA_VSEF_PRESET)); }

// Null stands for a missing activity, a missing layout or a failed lookup, so callers test just
// the result before they use it.
qn_view* find(qn_activity* a, const char* name, const char* kind) {
    return a && a->layout ? qn_layout_find_view(a->layout, name, kind) : nullptr;
}

// Has the signature of a button action, which lets the "no" buttons bind to it directly.
void close(qn_touch_dialog* d) { qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE); }

void redraw(qn_touch_dialog* d, qn_view* v) {
    if (d && d->scene_view && v) qn_view_invalidate(d->scene_view, v);
}

// ---- "tune_set" -----------------------------------------------------------------------------

struct range_row {
    const char* row;
    const char* select;
    int32_t range;
};
// The range is the full span of a slider, centred on half: 80 stores 0 to 80 and shows -40 to 40,
// because qn_tune_value_text subtracts range / 2.
constexpr range_row kRanges[] = {
    {"tune_set_vg_small", "tune_set_iv_small_select", 40},
    {"tune_set_vg_middle", "tune_set_iv_middle_select", 80},
    {"tune_set_vg_big", "tune_set_iv_big_select", 200},
};
// The built-in choice's own text is left out, since that row still works under a built-in tuning
// and is the way back from it.
constexpr const char* kGreyed[] = {"tune_set_tv_small", "tune_set_tv_middle", "tune_set_tv_big",
                                   "tune_set_tv_save",  "tune_set_tv_load",   "tune_set_tv_range_title"};
// Indexed by the stored preset: 0 for the user's own values, then 1 and 2.
constexpr const char* kPresetTexts[] = {"preset_user", "preset_small", "preset_middle"};

// Reads the stored range back and not the tapped one, so a refused change cannot show as chosen. A
// stored range other than 40, 80 or 200 leaves the three marks off.
void show_range(qn_touch_dialog* d) {
    const int32_t r = int32_t(sys_data_get(SYS_DATA_VSEF_RANGE));
    for (const range_row& row : kRanges)
        if (auto* iv = reinterpret_cast<qn_imageview*>(find(d->activity, row.select, QN_LAYOUT_KIND_IMAGEVIEW))) {
            iv->select(iv, row.range == r ? 1 : 0);
            redraw(d, &iv->base);
        }
}

// The answer is tested as a pointer: preset 1 gives null and the tap is dropped, while presets 0
// and 2 give an empty but non-null string and go on. The range must be stored before show_range
// and refresh read it.
void on_range(qn_touch_dialog* d, int32_t range) {
    if (!qn_tune_action_answer(QN_TUNE_SET_ROWS, 1, preset())) return;
    qn_tune_choose_range(range);
    show_range(d);
    qn_tune::refresh(d->activity);
}
// A button action receives nothing but the dialog, so each range needs a function of its own.
void on_small(qn_touch_dialog* d) { on_range(d, 40); }
void on_middle(qn_touch_dialog* d) { on_range(d, 80); }
void on_big(qn_touch_dialog* d) { on_range(d, 200); }

// The activity is copied out first so that d is not read after the close. No matrix check here:
// this row has to work under a built-in tuning as well.
void on_default(qn_touch_dialog* d) {
    qn_activity* a = d->activity;
    close(d);
    qn_tune::open_preset_dialog(a);
}

void on_save(qn_touch_dialog* d) {
    if (!qn_tune_action_answer(QN_TUNE_SET_ROWS, 1, preset())) return;
    qn_activity* a = d->activity;
    close(d);
    qn_tune::open_save_list(a);
}

void on_load(qn_touch_dialog* d) {
    if (!qn_tune_action_answer(QN_TUNE_SET_ROWS, 1, preset())) return;
    // Checked before the close, so with no stored presets the notice appears while this dialog
    // stays open.
    if (sys_data_vsef_list_count() <= 0) {
        qn_tune::notice(d->activity, "no_record");
        return;
    }
    qn_activity* a = d->activity;
    close(d);
    qn_tune::open_load_list(a);
}

void on_set_create(qn_touch_dialog* d, void*) {
    qn_touch_dialog_bind_button(d, "tune_set_vg_small", QN_LAYOUT_KIND_VIEWGROUP, on_small);
    qn_touch_dialog_bind_button(d, "tune_set_vg_middle", QN_LAYOUT_KIND_VIEWGROUP, on_middle);
    qn_touch_dialog_bind_button(d, "tune_set_vg_big", QN_LAYOUT_KIND_VIEWGROUP, on_big);
    qn_touch_dialog_bind_button(d, "tune_set_vg_default", QN_LAYOUT_KIND_VIEWGROUP, on_default);
    qn_touch_dialog_bind_button(d, "tune_set_tv_save", QN_LAYOUT_KIND_TEXTVIEW, on_save);
    qn_touch_dialog_bind_button(d, "tune_set_tv_load", QN_LAYOUT_KIND_TEXTVIEW, on_load);
    show_range(d);
    const int32_t p = preset();
    if (auto* tv = reinterpret_cast<qn_textview*>(find(d->activity, "tune_set_tv_default_select", QN_LAYOUT_KIND_TEXTVIEW))) {
        char16_t text[64] = {};
        // Presets 1 and 2 pick their own text and other stored values fall back to index 0: 2
        // gives "preset_middle", 7 would give "preset_user".
        qn_get_text_from_ini("vsef.ini", kPresetTexts[p == 1 || p == 2 ? p : 0], text, 64);
        tv->set_text(tv, text);
    }
    // With the user's own values in force nothing is greyed.
    if (p == 0) return;
    for (const char* name : kGreyed)
        if (auto* tv = reinterpret_cast<qn_textview*>(find(d->activity, name, QN_LAYOUT_KIND_TEXTVIEW)))
            tv->set_font_color(tv, kGrey);
}

// qn_tune_choose_range sets the range without calling sys_data_save, so this is where a range
// picked in the dialog gets its save.
void on_set_close(qn_touch_dialog*, void*) { sys_data_save(); }

// ---- "tune_preset_tuning" -------------------------------------------------------------------

struct choice_row {
    const char* row;
    const char* select;
    int32_t preset;
};
// The third row, despite its name, carries 0: it returns to the user's own values and is not a
// third built-in tuning.
constexpr choice_row kChoices[] = {
    {"tune_preset_tuning_vg_small", "tune_preset_tuning_iv_small_select", 1},
    {"tune_preset_tuning_vg_middle", "tune_preset_tuning_iv_middle_select", 2},
    {"tune_preset_tuning_vg_big", "tune_preset_tuning_iv_big_select", 0},
};

// Shows the pending choice in d->user, which may differ from the stored preset until the back row
// is tapped.
void show_choice(qn_touch_dialog* d) {
    for (const choice_row& c : kChoices)
        if (auto* iv = reinterpret_cast<qn_imageview*>(find(d->activity, c.select, QN_LAYOUT_KIND_IMAGEVIEW))) {
            iv->select(iv, int32_t(d->user) == c.preset ? 1 : 0);
            redraw(d, &iv->base);
        }
}

// The preset is a template argument because the action gets no data of its own. Just the pending
// choice moves here; settings and engine stay as they are.
template <int32_t Preset>
void choose(qn_touch_dialog* d) {
    d->user = Preset;
    show_choice(d);
}

// The one place the pending choice takes effect. The dialog has no on_close, so closing it another
// way drops the choice. Activity and choice are copied out before the close, and an unchanged
// choice returns early in qn_tune_choose_preset.
void on_choice_back(qn_touch_dialog* d) {
    qn_activity* a = d->activity;
    const int32_t choice = int32_t(d->user);
    close(d);
    qn_tune_choose_preset(choice);
    qn_tune::refresh(a);
}

void on_preset_create(qn_touch_dialog* d, void*) {
    // Must come before show_choice, which reads d->user to place the mark.
    d->user = preset();
    qn_touch_dialog_bind_button(d, "tune_preset_tuning_vg_small", QN_LAYOUT_KIND_VIEWGROUP, choose<1>);
    qn_touch_dialog_bind_button(d, "tune_preset_tuning_vg_middle", QN_LAYOUT_KIND_VIEWGROUP, choose<2>);
    qn_touch_dialog_bind_button(d, "tune_preset_tuning_vg_big", QN_LAYOUT_KIND_VIEWGROUP, choose<0>);
    qn_touch_dialog_bind_button(d, "tune_preset_tuning_vg_back", QN_LAYOUT_KIND_VIEWGROUP, on_choice_back);
    show_choice(d);
}

// ---- "tune_reset" ---------------------------------------------------------------------------

void on_reset_yes(qn_touch_dialog* d) {
    qn_tune_reset_values();
    // Refreshed while d is still open, because the activity is taken from it.
    qn_tune::refresh(d->activity);
    close(d);
}

void on_reset_create(qn_touch_dialog* d, void*) {
    qn_touch_dialog_bind_button(d, "tune_reset_tv_yes", QN_LAYOUT_KIND_TEXTVIEW, on_reset_yes);
    qn_touch_dialog_bind_button(d, "tune_reset_tv_no", QN_LAYOUT_KIND_TEXTVIEW, close);
}

// ---- "vsef_cover" and "vsef_remove": the preset's name rides with the dialog ------------------

std::u16string* name_of(qn_touch_dialog* d) { return static_cast<std::u16string*>(d->create_data); }

// Runs when the success notice closes, so d is that notice, not the question, and the list stays
// up behind it until then.
void close_save_list(qn_touch_dialog* d, void*) { qn_tune::close_list(d->activity, qn_tune::kSaveList); }

// The rows are read anew and the preset is found by name, not by the row once tapped. If the name
// is no longer there, row is -1 and the question closes without a notice.
void on_cover_yes(qn_touch_dialog* d) {
    qn_list* rows = qn_tune_preset_rows(true);
    const int32_t row = rows ? qn_tune_cover(rows, name_of(d)->c_str()) : -1;
    qn_list_destroy(rows);
    if (row >= 0) {
        qn_touch_dialog_callbacks after{};
        after.on_close = close_save_list;
        qn_touch_dialog_show("save_success", d->activity, kSuccessMs, &after);
    }
    // Comes last because closing runs on_question_close, which deletes the name used above.
    close(d);
}

// An open save list is refreshed even with no presets left, as its "add" row remains. Without it
// the load list is refreshed while presets remain and closed once the file is empty.
void after_remove(qn_touch_dialog* d, void*) {
    qn_activity* a = d->activity;
    const bool save = qn_tune::find_list(a, qn_tune::kSaveList) != nullptr;
    if (sys_data_vsef_list_count() > 0 || save)
        qn_listview_refresh(a, save ? qn_tune::kSaveList : qn_tune::kLoadList);
    else
        qn_tune::close_list(a, qn_tune::kLoadList);
}

void on_remove_yes(qn_touch_dialog* d) {
    // The open save list searches from its first preset row, else the load list from its top.
    const bool save = qn_tune::find_list(d->activity, qn_tune::kSaveList) != nullptr;
    qn_list* rows = qn_tune_preset_rows(save);
    // The answer counts presets without the "add" row: removing one of two from the save list
    // leaves 2 rows, minus 1, so 1. Zero is a success too, hence the test for >= 0 below.
    const int32_t left = rows ? qn_tune_remove(rows, save ? 1 : 0, name_of(d)->c_str()) : -1;
    qn_list_destroy(rows);
    if (left >= 0) {
        qn_touch_dialog_callbacks after{};
        after.on_close = after_remove;
        qn_touch_dialog_show("rm_success", d->activity, kSuccessMs, &after);
    }
    close(d);
}

// Clearing the pointer after the delete keeps name_of from handing out a dead string.
void on_question_close(qn_touch_dialog* d, void*) {
    delete name_of(d);
    d->create_data = nullptr;
}

template <qn_touch_dialog_action Yes>
void on_question_create(qn_touch_dialog* d, void*) {
    // The button names are built from the dialog's own name, "vsef_cover" giving
    // "vsef_cover_tv_yes", so one function serves both questions.
    const std::string base = d->name ? d->name : "";
    qn_touch_dialog_bind_button(d, (base + "_tv_yes").c_str(), QN_LAYOUT_KIND_TEXTVIEW, Yes);
    qn_touch_dialog_bind_button(d, (base + "_tv_no").c_str(), QN_LAYOUT_KIND_TEXTVIEW, close);
}

// The yes action travels as a template argument, which leaves create_data free to carry the
// preset's name.
template <qn_touch_dialog_action Yes>
void open_question(qn_activity* a, const char* dialog, const char16_t* name) {
    auto* held = new (std::nothrow) std::u16string(name ? name : u"");
    if (!held) return;
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = on_question_create<Yes>;
    callbacks.on_close = on_question_close;
    callbacks.create_data = held;
    qn_touch_dialog* d = qn_touch_dialog_show_ex(dialog, 0, a, 0, &callbacks);
    // Ownership passes just when the returned dialog carries this very string. If showing failed,
    // or the dialog holds other data, on_question_close would not reach it, so it is freed here.
    if (!d || d->create_data != held) delete held;
}

}  // namespace

void qn_tune::open_set_dialog(qn_activity* a) {
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = on_set_create;
    callbacks.on_close = on_set_close;
    qn_touch_dialog_show("tune_set", a, 0, &callbacks);
}

// No on_close is needed: the yes action saves through qn_tune_reset_values, and the no action
// changes nothing.
void qn_tune::open_reset_dialog(qn_activity* a) {
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = on_reset_create;
    qn_touch_dialog_show("tune_reset", a, 0, &callbacks);
}

void qn_tune::open_preset_dialog(qn_activity* a) {
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = on_preset_create;
    qn_touch_dialog_show("tune_preset_tuning", a, 0, &callbacks);
}

// The name is copied into a string of its own, so the caller may pass a buffer that ends with its
// function, as the list's tap handler does.
void qn_tune::open_cover_dialog(qn_activity* a, const char16_t* name) {
    open_question<on_cover_yes>(a, "vsef_cover", name);
}

void qn_tune::open_remove_dialog(qn_activity* a, const char16_t* name) {
    open_question<on_remove_yes>(a, "vsef_remove", name);
}

// The follow-up runs as the notice's on_close and is handed the notice itself; it reaches the
// activity through that dialog.
void qn_tune_saved_notice(qn_activity* a, void (*after)(qn_touch_dialog*, void*)) {
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_close = after;
    qn_touch_dialog_show("save_success", a, kSavedMs, &callbacks);
}
