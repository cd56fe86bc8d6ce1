// The life of a layout: set up from the activity's main file with its view files, files added
// for every page, dialog and list that opens (each time deciding again whether the external
// theme's folders are in force), and destruction with the activity.
#include "quarn/guiservices/guiservices.h"
#include "quarn/layout/layout_private.h"

using namespace qn_layout_impl;

namespace {

const char16_t* external_theme_path() {
    return reinterpret_cast<const char16_t*>(sys_data_get(SYS_DATA_EXTERN_THEME_PATH));
}

// Packages live on the memory card: a stored path naming drive "a" selects the package.
bool external_path_selected(const char16_t* path) { return path && path[0] == u'a'; }

void use_builtin(qn_layout* layout) {
    layout->external = 0;
    layout->path_format = QN_LAYOUT_IMAGE_FORMAT_BUILTIN;
}

void use_external(qn_layout* layout) {
    layout->external = 1;
    layout->path_format = QN_LAYOUT_IMAGE_FORMAT_EXTERNAL;
}

// Frees every record of one kind's list with its widget and images, under the kind's lock.
void tear_down_kind(qn_layout* layout, const kind_row& k) {
    lock_guard hold(layout, k.lock);
    qn_dlist* head = list_of(layout, k.list);
    while (head->next != head) {
        qn_dlist* n = head->next;
        dlist_unlink(n);
        qn_view* view = view_of(k, n);
        if (view && k.list == QN_LAYOUT_LIST_VIEWGROUP) {
            qn_log_debug(kTag, "11remove=%s\n", view->name);
        }
        free_record(layout, k, n);
    }
}

void tear_down_layout_records(qn_layout* layout) {
    lock_guard hold(layout, QN_LAYOUT_LOCK_LAYOUT);
    qn_dlist* head = list_of(layout, QN_LAYOUT_LIST_LAYOUT);
    while (head->next != head) {
        auto* record = reinterpret_cast<qn_layout_record*>(head->next);
        dlist_unlink(&record->links);
        if (record->screen) wmt_screen_destroy(record->screen);
        qn_free(record);
    }
}

void tear_down_elements(qn_layout* layout) {
    lock_guard hold(layout, QN_LAYOUT_LOCK_ELEMENT);
    qn_dlist* head = list_of(layout, QN_LAYOUT_LIST_ELEMENT);
    while (head->next != head) {
        qn_dlist* n = head->next;
        dlist_unlink(n);
        qn_free(n);
    }
}

}  // namespace

int32_t qn_layout_init(qn_layout* layout, const char* main_path, int32_t theme) {
    if (!layout || !main_path) return -1;
    *layout = {};
    for (qn_mutex& m : layout->locks) m = qn_mutex_create(1);
    layout->lock = qn_layout_lock;
    layout->unlock = qn_layout_unlock;
    for (qn_dlist& head : layout->lists) dlist_init(&head);
    layout->frame_registry =
        qn_list_create_default(QN_LAYOUT_LIST_CAPACITY, sizeof(qn_layout_frame));
    layout->frame_stack = qn_list_create_default(QN_LAYOUT_LIST_CAPACITY, sizeof(qn_layout_frame));
    layout->view_files = qn_list_create_default(QN_LAYOUT_LIST_CAPACITY, QN_LAYOUT_NAME_SIZE);
    // The loaders go in first: a layout whose main file failed still takes added files.
    layout->image_loader = qn_bitmap_load_theme;
    layout->image_release = qn_bitmap_release;

    layout->depth = -1;
    layout->theme = theme;
    use_builtin(layout);
    if (theme >= 2 && external_path_selected(external_theme_path())) use_external(layout);
    copy_text(layout->file_path, sizeof layout->file_path, main_path);

    layout->main_text = qn_layout_read_file(layout, main_path);
    if (!layout->main_text) return -1;
    return qn_layout_parse_all(layout);
}

int32_t qn_layout_add_file(qn_layout* layout, const char* path, const char* suffix) {
    if (!layout || !path) return -1;
    const int32_t theme = int32_t(sys_data_get(SYS_DATA_THEME));
    const char16_t* external = external_theme_path();
    if (theme < 2 || !external) {
        layout->theme = theme;
        use_builtin(layout);
    } else if (external_path_selected(external)) {
        use_external(layout);
        if (qn_layout_diff_check(layout, path) == 1) use_builtin(layout);
    }
    return qn_layout_load_file(layout, path, suffix);
}

int32_t qn_layout_set_theme(qn_layout* layout, int32_t theme) {
    if (!layout) return -1;
    layout->theme = theme;
    return 0;
}

int32_t qn_layout_destroy(qn_layout* layout) {
    if (!layout) return -1;
    qn_free(layout->main_text);
    layout->main_text = nullptr;

    tear_down_kind(layout, *kind_by_name(QN_LAYOUT_KIND_VIEWGROUP));
    tear_down_layout_records(layout);
    for (const char* kind : {QN_LAYOUT_KIND_IMAGEVIEW, QN_LAYOUT_KIND_TEXTVIEW,
                             QN_LAYOUT_KIND_PROGRESS_BAR, QN_LAYOUT_KIND_NUMVIEW}) {
        tear_down_kind(layout, *kind_by_name(kind));
    }
    layout->records = 0;

    qn_list_destroy(layout->view_files);
    layout->view_files = nullptr;
    tear_down_elements(layout);
    qn_list_destroy(layout->frame_registry);
    qn_list_destroy(layout->frame_stack);
    layout->frame_registry = nullptr;
    layout->frame_stack = nullptr;
    for (qn_mutex& m : layout->locks) {
        if (m) qn_mutex_destroy(m);
        m = nullptr;
    }
    layout->screen = nullptr;
    return 0;
}
