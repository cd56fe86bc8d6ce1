// The table of widget kinds, the record lists and their locks. Lock order: attaching holds the
// element-list lock while it takes a kind's lock and then the view-group lock; removing holds a
// kind's lock while it takes the element-list lock. Both run on the GUI thread only, which keeps
// the two orders from meeting; the locks are not recursive.
#include <iterator>

#include "quarn/layout/layout_private.h"

namespace qn_layout_impl {
namespace {

// Gives a typed create function the `void*` signature that `kind_row::create` stores. `Create` is
// a template argument, so each row gets its own plain function pointer. The cast is unchecked: the
// record must really have the shape `T` of that row.
template <typename T, qn_view* (*Create)(qn_layout*, T*)>
qn_view* create_as(qn_layout* layout, void* record) {
    return Create(layout, static_cast<T*>(record));
}

// Works only for record types that use these exact field names. Designated initializers must
// follow the member order of `kind_row`, so the macro has to stand between `.list` and `.scratch`
// in each row.
#define QN_KIND_FIELDS(T)                                                                          \
    .size = sizeof(T), .view = offsetof(T, view), .name_field = offsetof(T, name),                 \
    .depth = offsetof(T, depth), .id = offsetof(T, id), .parent_depth = offsetof(T, parent_depth), \
    .parent_id = offsetof(T, parent_id), .parent_name = offsetof(T, parent_name),                  \
    .attached = offsetof(T, attached), .images = offsetof(T, images)

// `image_count` must equal the length of the record's `images` array, because `release_images`
// walks that many slots. Kinds with focus images have 2 * 8 = 16 in one array, the others 8.
const kind_row kKinds[] = {
    {.name = QN_LAYOUT_KIND_VIEWGROUP,
     .class_name = "qn_viewgroup",
     .lock = QN_LAYOUT_LOCK_VIEWGROUP,
     .list = QN_LAYOUT_LIST_VIEWGROUP,
     QN_KIND_FIELDS(qn_layout_viewgroup_node),
     .scratch = offsetof(qn_layout, scratch_viewgroup),
     .image_count = QN_LAYOUT_IMAGES,
     .background = offsetof(qn_layout_viewgroup_node, background_image),
     .create = create_as<qn_layout_viewgroup_node, qn_layout_create_viewgroup>},
    {.name = QN_LAYOUT_KIND_IMAGEVIEW,
     .class_name = "qn_imageview",
     .lock = QN_LAYOUT_LOCK_IMAGEVIEW,
     .list = QN_LAYOUT_LIST_IMAGEVIEW,
     QN_KIND_FIELDS(qn_layout_imageview_node),
     .scratch = offsetof(qn_layout, scratch_imageview),
     .image_count = 2 * QN_LAYOUT_IMAGES,
     .background = -1,
     .create = create_as<qn_layout_imageview_node, qn_layout_create_imageview>},
    {.name = QN_LAYOUT_KIND_TEXTVIEW,
     .class_name = "qn_textview",
     .lock = QN_LAYOUT_LOCK_TEXTVIEW,
     .list = QN_LAYOUT_LIST_TEXTVIEW,
     QN_KIND_FIELDS(qn_layout_textview_node),
     .scratch = offsetof(qn_layout, scratch_textview),
     .image_count = QN_LAYOUT_IMAGES,
     .background = -1,
     .create = create_as<qn_layout_textview_node, qn_layout_create_textview>},
    {.name = QN_LAYOUT_KIND_PROGRESS_BAR,
     .class_name = "qn_progress_bar",
     .lock = QN_LAYOUT_LOCK_PROGRESS_BAR,
     .list = QN_LAYOUT_LIST_PROGRESS_BAR,
     QN_KIND_FIELDS(qn_layout_progress_node),
     .scratch = offsetof(qn_layout, scratch_progress_bar),
     .image_count = 2 * QN_LAYOUT_IMAGES,
     .background = -1,
     .create = create_as<qn_layout_progress_node, qn_layout_create_progress_bar>},
    {.name = QN_LAYOUT_KIND_NUMVIEW,
     .class_name = "qn_numview",
     .lock = QN_LAYOUT_LOCK_NUMVIEW,
     .list = QN_LAYOUT_LIST_NUMVIEW,
     QN_KIND_FIELDS(qn_layout_numview_node),
     .scratch = offsetof(qn_layout, scratch_numview),
     .image_count = 2 * QN_LAYOUT_IMAGES,
     .background = -1,
     .create = create_as<qn_layout_numview_node, qn_layout_create_numview>},
};

#undef QN_KIND_FIELDS

// Lock names as callers give them.
struct lock_row {
    const char* name;
    int32_t lock;
};
// Looked up by name, so the row order is free. The last two names are no widget kinds and
// therefore have no row in `kKinds`.
constexpr lock_row kLocks[] = {
    {.name = QN_LAYOUT_KIND_PROGRESS_BAR, .lock = QN_LAYOUT_LOCK_PROGRESS_BAR},
    {.name = QN_LAYOUT_KIND_NUMVIEW, .lock = QN_LAYOUT_LOCK_NUMVIEW},
    {.name = QN_LAYOUT_KIND_TEXTVIEW, .lock = QN_LAYOUT_LOCK_TEXTVIEW},
    {.name = QN_LAYOUT_KIND_IMAGEVIEW, .lock = QN_LAYOUT_LOCK_IMAGEVIEW},
    {.name = QN_LAYOUT_KIND_VIEWGROUP, .lock = QN_LAYOUT_LOCK_VIEWGROUP},
    {.name = "layout", .lock = QN_LAYOUT_LOCK_LAYOUT},
    {.name = "layout_view", .lock = QN_LAYOUT_LOCK_ELEMENT},
};

qn_mutex lock_named(qn_layout* layout, const char* kind) {
    if (!layout || !kind) return nullptr;
    for (const lock_row& row : kLocks) {
        if (std::strcmp(row.name, kind) == 0) return layout->locks[row.lock];
    }
    return nullptr;
}

}  // namespace

// The match is exact and case-sensitive. The result points into the constant table, so it stays
// valid for the whole run and is not freed.
const kind_row* kind_by_name(const char* name) {
    if (!name) return nullptr;
    for (const kind_row& k : kKinds) {
        if (std::strcmp(k.name, name) == 0) return &k;
    }
    return nullptr;
}

// Lets `qn_layout_remove_view` get from a widget's class name to the list and lock of its record.
const kind_row* kind_by_class(const char* class_name) {
    if (!class_name) return nullptr;
    for (const kind_row& k : kKinds) {
        if (std::strcmp(k.class_name, class_name) == 0) return &k;
    }
    return nullptr;
}

// An empty list is a head linked to itself, so appending needs no special case and a walk ends on
// reaching the head again.
void dlist_init(qn_dlist* head) {
    head->next = head;
    head->prev = head;
}

// With head and A in the list, appending B sets B's `prev` to A, A's `next` to B and the head's
// `prev` to B. `head->prev` has to change last, since the two steps before it still read the old
// tail from it.
void dlist_append(qn_dlist* head, qn_dlist* node) {
    node->next = head;
    node->prev = head->prev;
    head->prev->next = node;
    head->prev = node;
}

void dlist_unlink(qn_dlist* node) {
    // Null links mark a node that is in no list, so unlinking it a second time does nothing.
    if (!node->next || !node->prev) return;
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->next = nullptr;
    node->prev = nullptr;
}

// Waits without a time limit. A null mutex is skipped here and in the destructor alike. The index
// is not range-checked.
lock_guard::lock_guard(qn_layout* layout, int32_t lock) : mutex_(layout->locks[lock]) {
    if (mutex_) qn_mutex_lock(mutex_, QN_WAIT_FOREVER);
}

lock_guard::~lock_guard() {
    if (mutex_) qn_mutex_unlock(mutex_);
}

// Clears each slot after use, so a second call on the same record releases nothing twice.
void release_images(qn_layout* layout, const kind_row& k, void* record) {
    auto* images = &field<qn_bitmap*>(record, k.images);
    for (int32_t i = 0; i < k.image_count; ++i) {
        if (images[i] && layout->image_release) layout->image_release(images[i]);
        images[i] = nullptr;
    }
    // Must come before the cast below: -1 as a `size_t` would become a huge offset.
    if (k.background < 0) return;
    qn_bitmap*& background = field<qn_bitmap*>(record, size_t(k.background));
    if (background && layout->image_release) layout->image_release(background);
    background = nullptr;
}

// The caller unlinks the record first, or its neighbours would point at freed memory. The frame
// registry, the element list and `records` are left untouched.
void free_record(qn_layout* layout, const kind_row& k, void* record) {
    release_images(layout, k, record);
    qn_view*& view = view_of(k, record);
    if (view) qn_class_destroy_object(view);
    view = nullptr;
    qn_free(record);
}

void print_failure(const char* file, int32_t line, const char* reason) {
    std::printf("file:%s line:%d,reason:%s\n", file, line, reason);
    std::fflush(stdout);
}

}  // namespace qn_layout_impl

// An unknown name gives 0 without locking anything. `qn_layout_unlock` skips the same names, so a
// pair of calls stays balanced.
int32_t qn_layout_lock(qn_layout* layout, const char* kind, const char* /*file*/,
                       int32_t /*line*/) {
    qn_mutex m = qn_layout_impl::lock_named(layout, kind);
    return m ? qn_mutex_lock(m, QN_WAIT_FOREVER) : 0;
}

int32_t qn_layout_unlock(qn_layout* layout, const char* kind) {
    qn_mutex m = qn_layout_impl::lock_named(layout, kind);
    if (m) qn_mutex_unlock(m);
    return 0;
}
