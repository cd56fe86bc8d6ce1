// Pages of the update flow: a layout file of the current theme opened as a live layer of the
// activity whose destroy function takes the layer down and frees the page.
#include <cstdio>
#include <cstring>
#include <new>

#include "app/update/update_private.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sys_data_side.h"

namespace qn_update {

namespace {

// Builds a page from a layout file and ties its lifetime to a live layer. open_page allocates the
// page, loads the file, finds the root group and creates the view with destroy_page as its destroy
// function; until that view exists, each failure must free the page itself. Afterwards the page
// belongs to the layer, and destroy_page switches the menus back on if the page had switched them
// off, takes the layer down and deletes the page. press_buttons prepares the handlers that
// open_page binds.
void destroy_page(void* instance) {
    auto* p = static_cast<page*>(instance);
    if (!p) return;
    if (p->menu_switch) pull_menus(p->activity, 1);
    char name[QN_VIEW_NAME_SIZE] = "";
    if (p->view && p->view->name) std::snprintf(name, sizeof name, "%s", p->view->name);
    qn_activity_take_down_layer(p->activity, name);
    delete p;
}

}  // namespace

page* open_page(qn_activity* a, const char* name, const page_def& def, const qn_view_gestures& root,
                const qn_view_handler* buttons, int32_t count) {
    // The page name must be a prefix of the file name: "orlo_upgrade_op" opens
    // "orlo_upgrade_op.view".
    if (!a || !a->layout || !name || std::strncmp(def.file, name, std::strlen(name)) != 0)
        return nullptr;
    auto* p = new (std::nothrow) page{};
    if (!p) return nullptr;
    p->activity = a;
    p->menu_switch = def.menu_switch;
    if (!sys_data_layout_path(p->screen.path, def.file)) {
        delete p;
        return nullptr;
    }
    qn_layout_add_file(a->layout, p->screen.path, nullptr);
    p->root = qn_layout_find_view(a->layout, def.root, QN_LAYOUT_KIND_VIEWGROUP);
    p->view = p->root ? qn_activity_create_view(a, destroy_page, p) : nullptr;
    if (!p->view) {
        // No destroy function will run for this page, so the group just loaded is removed from the
        // layout by hand.
        if (p->root) qn_layout_remove_viewgroup(a->layout, def.root);
        delete p;
        return nullptr;
    }
    p->root->user_data = p;
    // Equal to the layer's height there is nothing to scroll; drawing the description later sets
    // the real value.
    p->scroll_height = p->view->h;
    qn_activity_attach_view(a, p->view);
    qn_canvas_create(&a->canvases, p->view, 0, nullptr);
    std::snprintf(p->screen.handler.name, sizeof p->screen.handler.name, "%s", def.root);
    p->screen.handler.handlers = root;
    qn_activity_bind_handlers(a, &p->screen.handler, 1);
    for (int32_t i = 0; i < count; ++i) {
        if (qn_view* v = qn_layout_find_view(a->layout, buttons[i].name, QN_LAYOUT_KIND_TEXTVIEW))
            v->user_data = p;
        if (qn_view* v = qn_layout_find_view(a->layout, buttons[i].name, QN_LAYOUT_KIND_IMAGEVIEW))
            v->user_data = p;
    }
    qn_activity_bind_handlers(a, buttons, count);
    // Done last, after every failure return, so a page that did not open cannot leave the menus
    // off.
    if (def.menu_switch) pull_menus(a, 0);
    return p;
}


int32_t page_button_touch(qn_view* view, wmt_view* layer, wmt_event* event) {
    // Only the answer is used; the click itself arrives through the separate click handler.
    return button_press(layer, view, event).answer;
}

void press_buttons(qn_view_handler* out, const char* const* names, const qn_view_gesture_fn* clicks,
                   int32_t count) {
    // names and clicks run in parallel, and out needs room for count entries.
    for (int32_t i = 0; i < count; ++i) {
        out[i] = {};
        std::snprintf(out[i].name, sizeof out[i].name, "%s", names[i]);
        out[i].handlers.click = clicks[i];
        out[i].handlers.down = page_button_touch;
        out[i].handlers.up = page_button_touch;
        out[i].handlers.move = page_button_touch;
    }
}

}  // namespace qn_update
