// The about page: its texts are filled once at opening from the device services and the build,
// the capacity is read again every second and redrawn when it moved, and the page follows a
// sideways drag and closes when let go at the far end. Ten taps on the icon open the credits,
// ten on the title switch the test mode.
#include "app/about/about.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "app/music/music.h"
#include "app/topbar/topbar.h"
#include "quarn/device/device.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/scroll.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"

namespace {

// Opening adds the layout block, takes a first capacity reading, makes the live view, fills the
// texts and starts the timer last. Each tick then runs the capacity check, which rewrites one text
// and marks the page dirty only for a changed figure. Readings and build strings come through one
// replaceable table. The tap counters belong to the program rather than to a page, so opening
// zeroes them. Closing stops the timer before it takes the view down.
constexpr const char* kFile = "orlo_about_dev.view";
constexpr const char* kRoot = "vg_about_dev_orlo";
constexpr uint32_t kCapacityMs = 1000;
constexpr int32_t kSecretTaps = 10;

float real_free() {
    float figure = 0;
    qn_storage_get_capacity_by_kind(&figure, "a", 0);
    return figure;
}
float real_total() {
    float figure = 0;
    qn_storage_get_capacity(&figure, "a");
    return figure;
}

constexpr qn_about_sources kBuiltIn = {
    .capacity_free = real_free,
    .capacity_total = real_total,
    .build_date = __DATE__,
    .build_time = __TIME__,
};
// Starts as a full copy of the built-in table and is changed only member by member, so its
// function pointers are called without a null test.
qn_about_sources g_sources = kBuiltIn;

int32_t g_icon_taps = 0;
int32_t g_title_taps = 0;

std::u16string wide(const std::string& text) {
    // UTF-16 needs no more units than UTF-8 has bytes, so the byte count plus one for the
    // terminator is room enough. A failed conversion gives an empty string, and zeros at the end
    // are trimmed in case the count includes the terminator.
    std::u16string out(text.size() + 1, u'\0');
    const int32_t n = qn_utf8_to_utf16(text.c_str(), out.data(), int32_t(out.size()));
    out.resize(n > 0 ? size_t(n) : 0);
    while (!out.empty() && out.back() == u'\0') out.pop_back();
    return out;
}

qn_textview* text_view(qn_activity* a, const char* name) {
    return reinterpret_cast<qn_textview*>(
        qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_TEXTVIEW));
}

// The label's own text, then the value; a view the layout lacks is skipped.
void set_labelled(qn_activity* a, const char* view, const char* label,
                  const std::u16string& value) {
    qn_textview* tv = text_view(a, view);
    if (!tv) return;
    std::u16string text;
    // The label is read again from its own view on each call, not from the value's view, so
    // repeated capacity updates do not pile up text.
    if (qn_textview* l = label ? text_view(a, label) : nullptr)
        if (const char16_t* t = l->get_text(l)) text = t;
    text += value;
    tv->set_text(tv, text.c_str());
}

std::string gigabytes(float figure) {
    // Tested before the sign, so a tiny negative such as -0.0000005 still reads "0.0 GB". A real
    // negative gives no text, and 12.34 gives "12.3 GB".
    if (std::fabs(figure) <= 0.000001f) return "0.0 GB";
    if (figure < 0) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%3.1f GB", double(figure));
    return text;
}

std::u16string capacity_text(float free_figure) {
    char product[32] = "";
    system_if_get_product(product);
    // These two products get a bar: 12.34 free of 32 reads "12.3 GB | 32.0 GB", elsewhere "12.3 GB
    // / 32.0 GB".
    const bool bar = std::strcmp(product, "zorv") == 0 || std::strcmp(product, "mirel") == 0;
    return wide(gigabytes(free_figure) + (bar ? " | " : " / ") +
                gigabytes(g_sources.capacity_total()));
}

// Shows capacity[0] as it stands, so the first reading must be taken before this runs.
void fill_texts(qn_about_dev* d) {
    qn_activity* a = d->activity;
    if (qn_textview* model = text_view(a, "about_dev_tv_model"))
        model->set_text(model, u"Orlo MIREL  1.0");
    char mac[18] = "";
    system_if_get_wifi_mac(mac);
    set_labelled(a, "about_dev_tv_wifi_mac_val", "about_dev_tv_wifi_mac", wide(mac));
    set_labelled(a, "about_dev_tv_capacity_val", "about_dev_tv_capacity",
                 capacity_text(d->capacity[0]));
    char number[65] = "";
    system_if_get_machine_nb("MIREL", number, 64, 0);
    set_labelled(a, "about_dev_tv_serial_number_attr", "about_dev_tv_serial_number", wide(number));
    char build[64];
    std::snprintf(build, sizeof build, "BuildTime: %s %s", g_sources.build_date,
                  g_sources.build_time);
    if (qn_textview* t = text_view(a, "about_dev_tv_buildtime"))
        t->set_text(t, wide(build).c_str());
}

void redraw(qn_about_dev* d) {
    qn_view* root = qn_layout_find_view(d->activity->layout, kRoot, QN_LAYOUT_KIND_VIEWGROUP);
    if (root && d->view) qn_view_invalidate(d->view, qn_view_mark_dirty_tree(root));
}

int32_t on_serial(qn_view*, wmt_view* layer, wmt_event*) {
    if (layer) qn_qrcode_dialog_show(qn_activity_of(layer), 0);
    return 1;
}

int32_t on_icon(qn_view*, wmt_view* layer, wmt_event*) {
    // A call without a layer is not counted. Taps one to nine raise the counter and stop here; the
    // tenth makes 10 < 10 false, and the reset below means ten more are needed for the next
    // opening.
    if (!layer || ++g_icon_taps < kSecretTaps) return 1;
    g_icon_taps = 0;
    qn_staff_create(qn_activity_of(layer), "orlo_staff", 0);
    return 1;
}

int32_t on_title(qn_view*, wmt_view* layer, wmt_event*) {
    if (!layer || ++g_title_taps < kSecretTaps) return 1;
    g_title_taps = 0;
    qn_about_test_mode_switch(qn_activity_of(layer));
    return 1;
}

int32_t on_microblog(qn_view*, wmt_view* layer, wmt_event*) {
    if (layer) qn_url_qrcode_dialog_show(qn_activity_of(layer), 1);
    return 1;
}

int32_t on_post_bar(qn_view*, wmt_view* layer, wmt_event*) {
    if (layer) qn_url_qrcode_dialog_show(qn_activity_of(layer), 0);
    return 1;
}

constexpr qn_topbar_page_click kClicks[] = {
    {"about_dev_iv_back", qn_topbar_page_back}, {"about_dev_tv_serial_number_attr", on_serial},
    {"about_dev_iv_icon", on_icon},             {"about_dev_tv_title", on_title},
    {"about_dev_iv_microblog", on_microblog},   {"about_dev_iv_post_bar", on_post_bar},
};

void bind(qn_about_dev* d) {
    qn_topbar_bind_scroll_page(d->activity, &d->screen.handler, kRoot, kClicks,
                               int32_t(std::size(kClicks)));
}

void on_capacity_timer(intptr_t, void* user) {
    qn_about_dev_check_capacity(static_cast<qn_about_dev*>(user));
}

void destroy_live(void* instance) { qn_about_dev_destroy(static_cast<qn_about_dev*>(instance)); }

}  // namespace

void qn_about_set_sources(const qn_about_sources* s) {
    // Starting from the built-in table means a member left null falls back to the built-in one,
    // not to an earlier replacement. The strings are kept as pointers and must outlive their use.
    g_sources = kBuiltIn;
    if (!s) return;
    if (s->capacity_free) g_sources.capacity_free = s->capacity_free;
    if (s->capacity_total) g_sources.capacity_total = s->capacity_total;
    if (s->build_date) g_sources.build_date = s->build_date;
    if (s->build_time) g_sources.build_time = s->build_time;
}

int32_t qn_about_icon_taps(void) { return g_icon_taps; }
int32_t qn_about_title_taps(void) { return g_title_taps; }

void qn_about_dev_check_capacity(qn_about_dev* d) {
    if (!d) return;
    const float figure = g_sources.capacity_free();
    // The exact comparison is on the raw figure, not the text: a move from 12.31 to 12.34 redraws
    // although both read "12.3 GB".
    if (figure == d->capacity[0]) return;
    d->capacity[0] = d->capacity[1] = figure;
    set_labelled(d->activity, "about_dev_tv_capacity_val", "about_dev_tv_capacity",
                 capacity_text(figure));
    redraw(d);
}

qn_about_dev* qn_about_dev_create(qn_activity* a, const char* name) {
    // The name must be a prefix of the layout file's name: "orlo_about_dev" passes because only
    // its 14 characters are compared.
    if (!a || !a->layout || !name || std::strncmp(kFile, name, std::strlen(name)) != 0)
        return nullptr;
    auto* d = new (std::nothrow) qn_about_dev{};
    if (!d) return nullptr;
    d->activity = a;
    if (!sys_data_layout_path(d->screen.path, kFile)) {
        delete d;
        return nullptr;
    }
    qn_layout_add_file(a->layout, d->screen.path, nullptr);
    d->capacity[0] = d->capacity[1] = g_sources.capacity_free();
    qn_view* root = qn_layout_find_view(a->layout, kRoot, QN_LAYOUT_KIND_VIEWGROUP);
    d->view = root ? qn_activity_create_view(a, destroy_live, d) : nullptr;
    if (!d->view) {
        // Without a live view nothing would ever call the destroy function, so the layout block
        // added above is taken out again by hand.
        if (root) qn_layout_remove_viewgroup(a->layout, kRoot);
        delete d;
        return nullptr;
    }
    fill_texts(d);
    root->user_data = d;
    qn_activity_attach_view(a, d->view);
    qn_canvas_create(&a->canvases, d->view, 0, nullptr);
    bind(d);
    d->topbar = qn_topbar_attach(a, "topbar", d->view);
    redraw(d);
    // The page's address serves as the timer's id, so closing can kill it from the pointer alone.
    // Started only now, when all that a tick touches exists.
    qn_timer_set(reinterpret_cast<intptr_t>(d), kCapacityMs, on_capacity_timer, d);
    g_icon_taps = g_title_taps = 0;
    return d;
}

int32_t qn_about_dev_destroy(qn_about_dev* d) {
    if (!d) return -1;
    // Has to come before the delete, as the tick carries this pointer.
    qn_timer_kill(reinterpret_cast<intptr_t>(d));
    if (d->topbar) qn_topbar_detach_if_live(d->activity, d->topbar);
    // The name is copied out first, so it stays readable whatever the take-down does to the view
    // that holds it.
    char name[QN_VIEW_NAME_SIZE] = "";
    if (d->view && d->view->name) std::snprintf(name, sizeof name, "%s", d->view->name);
    qn_activity_take_down_layer(d->activity, name);
    delete d;
    return 0;
}
