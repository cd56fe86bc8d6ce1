// Helpers shared inside the widget module: child iteration, name comparison and the class
// descriptor row every widget class is made of.
#pragma once

#include <cstring>

#include "quarn/widgets/view_base.h"

namespace qn_widgets {

inline bool same_name(const qn_view* a, const char* name) {
    return std::strncmp(a->name, name, QN_VIEW_NAME_SIZE) == 0;
}

inline int32_t child_count(const qn_view* view) {
    return view && view->children ? view->children->count : 0;
}

inline qn_view* child_at(const qn_view* view, int32_t i) {
    void* slot = qn_list_get(view->children, i);
    return slot ? *static_cast<qn_view**>(slot) : nullptr;
}

// Copies a text into a fixed field, always terminated.
template <size_t N>
void copy_text(char (&field)[N], const char* text) {
    if (!text) text = "";
    std::strncpy(field, text, N - 1);
    field[N - 1] = '\0';
}

}  // namespace qn_widgets

struct qn_numview;
// Loads a number view's own set from prefix + the picture names (numview_digits.cpp).
void qn_numview_load_own(qn_numview* view, const char* prefix);
