// Inside the layout engine: the table of element kinds (where each kind's lock, list, scratch
// record and common fields are), the record-list helpers, the guard that holds one list's
// lock, and the small text helpers the key tables share.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "quarn/layout/layout.h"

namespace qn_layout_impl {

constexpr const char* kTag = "Layout";

// One widget kind of the file format. Offsets locate the fields every record shape has.
struct kind_row {
    const char* name;        // "viewgroup", ...
    const char* class_name;  // "qn_viewgroup", ...
    int32_t lock;            // QN_LAYOUT_LOCK_*
    int32_t list;            // QN_LAYOUT_LIST_*
    size_t size;
    size_t view;
    size_t name_field;
    size_t depth;
    size_t id;
    size_t parent_depth;
    size_t parent_id;
    size_t parent_name;
    size_t attached;
    size_t images;
    size_t scratch;        // offset of the scratch record in qn_layout
    int32_t image_count;   // image slots released with the record
    ptrdiff_t background;  // offset of the background image, -1 when the kind has none
    qn_view* (*create)(qn_layout* layout, void* record);
};

// The five widget kinds; null for any other name (or class name).
const kind_row* kind_by_name(const char* name);
const kind_row* kind_by_class(const char* class_name);

template <typename T>
T& field(void* record, size_t offset) {
    return *reinterpret_cast<T*>(static_cast<char*>(record) + offset);
}
inline char* name_of(const kind_row& k, void* record) { return &field<char>(record, k.name_field); }
inline qn_view*& view_of(const kind_row& k, void* record) {
    return field<qn_view*>(record, k.view);
}
inline void* scratch_of(qn_layout* layout, const kind_row& k) {
    return reinterpret_cast<char*>(layout) + k.scratch;
}
inline qn_dlist* list_of(qn_layout* layout, int32_t list) { return &layout->lists[list]; }

// Intrusive list steps.
void dlist_init(qn_dlist* head);
void dlist_append(qn_dlist* head, qn_dlist* node);
void dlist_unlink(qn_dlist* node);

// Holds one list's lock (by its QN_LAYOUT_LOCK_* index) for a scope.
class lock_guard {
public:
    lock_guard(qn_layout* layout, int32_t lock);
    ~lock_guard();
    lock_guard(const lock_guard&) = delete;
    lock_guard& operator=(const lock_guard&) = delete;

private:
    qn_mutex mutex_;
};

// Copies text into a fixed field of n bytes, cut to n - 1 characters and terminated.
inline void copy_text(char* out, size_t n, const char* text) {
    std::snprintf(out, n, "%s", text ? text : "");
}
inline bool same_text(const char* a, const char* b, size_t n) { return std::strncmp(a, b, n) == 0; }

// Releases the images of a record with the layout's image release function.
void release_images(qn_layout* layout, const kind_row& k, void* record);
// Destroys a record's widget and images and frees the record (not unlinked here).
void free_record(qn_layout* layout, const kind_row& k, void* record);

// Prints the line of a failed parse step to standard output.
void print_failure(const char* file, int32_t line, const char* reason);

}  // namespace qn_layout_impl
