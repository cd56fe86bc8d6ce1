// The battery screen "orlo_charge.view": the image "charge_iv_battery" drawn from the left up to
// the charge level (the rest is not drawn, so the empty battery behind shows through) and the
// text "charge_tv_battery" with the level in per cent. Its 500 ms timer is identified by the
// record's address, so no other screen's timer id can collide with it.
#include <cstdio>
#include <cstring>

#include "app/charge/charge.h"
#include "quarn/device/device.h"
#include "quarn/graphics/draw_image.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"

namespace {

// Creating the screen finds its layout file, loads it, ties the named views to a zeroed record and
// gives that record to the activity with its destroy function. A first tick then fills in the
// level before the repeating timer takes over. Ticks compare levels and invalidate views; the draw
// callbacks read the level again through the same source. Destroying stops the timer before the
// record is freed.
constexpr const char* kTag = "qn_activity_charge";
constexpr uint32_t kTickMs = 500;
constexpr int32_t kPathBytes = 260;
constexpr int32_t kNameBytes = 64;
constexpr int32_t kPercentUnits = 16;
constexpr int32_t kBacklightSeconds = 5;

struct charge_screen_row {
    const char* file;
    qn_view_handler root;  // the battery screen takes no touches
};

const charge_screen_row kScreens[] = {
    {"orlo_charge.view", {"vg_charge_orlo", {}}},
};

// The layout path of the screen whose file name begins with `name`: 0, or -1 for none.
int32_t find_screen(const char* name, char* path, const qn_view_handler** root) {
    // `name` is compared only over its own length, so "orlo_charge" selects "orlo_charge.view".
    // `root` is set only on success, and a joined path of 260 bytes or more counts as failure.
    char folder[kPathBytes] = {};
    if (sys_data_layout_path(folder, "") <= 0) return -1;
    for (const charge_screen_row& row : kScreens) {
        if (std::strncmp(row.file, name, std::strlen(name)) != 0) continue;
        const int n = std::snprintf(path, kPathBytes, "%s%s", folder, row.file);
        if (n < 0 || n >= kPathBytes) return -1;
        *root = &row.root;
        return 0;
    }
    return -1;
}

int32_t lister_level() {
    // Starts at 0, so a getter that writes nothing reads as an empty battery.
    int32_t level = 0;
    system_lister_get(SYSTEM_LISTER_BATTERY_LEVEL, &level);
    return level;
}

// Never null, as the setter swaps null for the default; battery_level can therefore call it
// unchecked.
int32_t (*g_level_source)(void) = lister_level;  // GUI thread only

int32_t battery_level() { return g_level_source(); }

// The bitmap's width times the level, truncated; never past the bitmap.
void draw_battery(qn_view* view, qn_canvas* canvas) {
    auto* image = reinterpret_cast<qn_imageview*>(view);
    const qn_bitmap* bitmap = image ? image->image : nullptr;
    if (!bitmap || !canvas) return;
    int32_t level = battery_level();
    if (level < 0) level = 0;
    if (level > 100) level = 100;
    // Dividing by 100.0 keeps the fraction until the cast drops it: a 45 pixel bitmap at level 33
    // gives 14.85, so 14 columns. At level 2 it gives 0.9, so 0, and nothing is drawn.
    const auto width = int32_t(bitmap->width * level / 100.0);
    if (width <= 0) return;
    const wmt_rect src = {0, 0, width, bitmap->height};
    const wmt_rect dst = {canvas->origin_x, canvas->origin_y, width, bitmap->height};
    qn_draw_image_rect(canvas, bitmap, &dst, &src);
}

void battery_draw(wmt_view*, qn_view* view, qn_canvas* canvas) { draw_battery(view, canvas); }

// The rectangle is ignored: a partial redraw paints the whole filled part again.
int32_t battery_draw_rect(wmt_view*, qn_view* view, qn_canvas* canvas, const wmt_rect*) {
    draw_battery(view, canvas);
    return 0;
}

// Needs the layout file loaded already, as views are looked up by name and kind. A battery or
// percent view that isn't found stays null, and show_level skips it.
void bind_views(qn_charge_view* record) {
    qn_layout* layout = record->activity->layout;
    if (qn_view* group = qn_layout_find_view(layout, "vg_charge_orlo", QN_LAYOUT_KIND_VIEWGROUP))
        qn_view_set_user_data(group, record);
    if (qn_view* image =
            qn_layout_find_view(layout, "charge_iv_battery", QN_LAYOUT_KIND_IMAGEVIEW)) {
        record->battery = image;
        qn_view_set_user_data(image, record);
        qn_view_set_on_draw(image, battery_draw);
        qn_view_set_on_draw_rect(image, battery_draw_rect);
    }
    record->percent = qn_layout_find_view(layout, "charge_tv_battery", QN_LAYOUT_KIND_TEXTVIEW);
}

void show_level(qn_charge_view* record) {
    if (auto* text = reinterpret_cast<qn_textview*>(record->percent)) {
        // Sixteen chars hold even the longest int with its sign, the per cent sign and the
        // terminator. The text shows the level as read, while the drawing limits it to 0 to 100.
        char digits[kPercentUnits];
        std::snprintf(digits, sizeof digits, "%d%%", record->level);
        char16_t wide[kPercentUnits] = {};
        qn_utf8_to_utf16(digits, wide, kPercentUnits);
        text->set_text(text, wide);
        qn_view_invalidate(record->scene_view, record->percent);
    }
    if (record->battery) qn_view_invalidate(record->scene_view, record->battery);
}

void destroy_instance(void* record) { qn_charge_view_destroy(static_cast<qn_charge_view*>(record)); }

}  // namespace

void qn_charge_set_level_source(int32_t (*source)(void)) {
    g_level_source = source ? source : lister_level;
}

void qn_charge_tick(intptr_t, void* data) {
    auto* record = static_cast<qn_charge_view*>(data);
    if (!record) return;
    const int32_t level = battery_level();
    // Views are invalidated only on a change, so a steady level costs no redraw every 500 ms.
    if (level != record->level) {
        record->level = level;
        show_level(record);
    }
    int32_t charger = 0;
    int32_t usb_power = 0;
    system_if_get_ac_status(&charger, &usb_power);
    // Either source alone keeps the player on: charger 0 with USB power 1 carries on.
    if (charger == 0 && usb_power == 0) qn_power_off();
}

qn_charge_view* qn_charge_view_create(qn_activity* activity, const char* name) {
    if (!activity || !name) return nullptr;
    char path[kPathBytes] = {};
    const qn_view_handler* root = nullptr;
    if (find_screen(name, path, &root) != 0) {
        qn_log_error(kTag, "no screen %s\n", name);
        return nullptr;
    }
    auto* record = static_cast<qn_charge_view*>(qn_malloc(sizeof(qn_charge_view)));
    if (!record) return nullptr;
    std::memset(record, 0, sizeof *record);
    record->activity = activity;
    qn_layout_add_file(activity->layout, path, nullptr);
    bind_views(record);
    record->scene_view = qn_activity_create_view(activity, destroy_instance, record);
    if (!record->scene_view) {
        qn_free(record);
        return nullptr;
    }
    qn_activity_attach_view(activity, record->scene_view);
    qn_canvas_create(&activity->canvases, record->scene_view, 0, nullptr);
    qn_activity_bind_handlers(activity, root, 1);
    // No level from 0 to 100 equals -1, so the tick below shows the first reading at once instead
    // of after 500 ms. It must follow the creation of the scene view, which show_level
    // invalidates.
    record->level = -1;
    qn_charge_tick(intptr_t(record), record);
    qn_timer_set(intptr_t(record), kTickMs, qn_charge_tick, record);
    system_lister_set(SYSTEM_LISTER_BACKLIGHT_ON, 1);
    system_lister_set(SYSTEM_LISTER_BACKLIGHT_TIME, kBacklightSeconds);
    return record;
}

int32_t qn_charge_view_destroy(qn_charge_view* record) {
    if (!record) return -1;
    // The timer holds the bare record pointer, so it has to go before qn_free.
    qn_timer_kill(intptr_t(record));
    // A local copy keeps the name usable whatever taking down the layer does to the view that owns
    // it; without a view or name it stays empty.
    char name[kNameBytes] = {};
    if (record->scene_view && record->scene_view->name)
        std::snprintf(name, sizeof name, "%s", record->scene_view->name);
    qn_activity_take_down_layer(record->activity, name);
    qn_free(record);
    return 0;
}
