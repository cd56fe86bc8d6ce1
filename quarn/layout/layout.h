// The layout engine: every screen of the GUI is described by JSON layout files, and each
// activity keeps one `qn_layout` holding every element of every screen it has loaded. The engine
// finds a file in the built-in or external theme (falling back to themes 2 and 1), walks it,
// creates one widget per element and hangs the widgets into their view groups; screens find
// their widgets by element name and kind and remove a page's whole subtree when it closes. The
// scroll helpers that gesture handlers use on graphics-layer views are declared in scroll.h.
// Other modules include only this header.
#pragma once

#include <cstdint>

#include "quarn/layout/layout_records.h"
#include "quarn/layout/scroll.h"

struct cJSON;

// Bounds on what files may ask for. Layout files also come from theme packages, so a file that
// asks for more is cut short (logged) instead of exhausting memory or the stack.
enum : int32_t {
    QN_LAYOUT_MAX_FILE_BYTES = 1 << 20,  // a larger file is not read
    QN_LAYOUT_MAX_NESTING = 32,          // a deeper file is refused whole (objects and arrays)
    QN_LAYOUT_MAX_FILE_ELEMENTS = 1024,  // elements one file may open, and commit
    QN_LAYOUT_MAX_RECORDS = 8192,        // widget records alive in one layout
    QN_LAYOUT_MAX_VIEW_FILES = 32,       // "wmtview" names kept
};

#define QN_LAYOUT_DIFF_FILE "z:\\diff_layout.txt"
#define QN_LAYOUT_VERSION "1.0"

// ---------------------------------------------------------------------------------------------
// Files, themes and lifecycle.

// Sets the record up, reads the main file (and the view files it names) and builds its
// elements: 0, or -1 when the main file is missing, is not valid JSON or names no view file.
int32_t qn_layout_init(qn_layout* layout, const char* main_path, int32_t theme);
// Adds the elements of one more file, their names followed by `suffix` (at most 7 characters)
// when one is given: 0 when the file was read, parsed or not; -1 when it was not found or an
// argument is null.
int32_t qn_layout_add_file(qn_layout* layout, const char* path, const char* suffix);
int32_t qn_layout_set_theme(qn_layout* layout, int32_t theme);
// Destroys every widget, image and record of the layout and its locks: 0, -1 for null.
int32_t qn_layout_destroy(qn_layout* layout);
// The lock of one record list by its kind: "progress_bar", "numview", "textview", "imageview",
// "viewgroup", "layout" (layout records) or "layout_view" (element records). Other names take
// no lock. The file and line are accepted for the callers' convenience and not used.
int32_t qn_layout_lock(qn_layout* layout, const char* kind, const char* file, int32_t line);
int32_t qn_layout_unlock(qn_layout* layout, const char* kind);

// The steps of adding a file: load (read, parse, free) with a suffix, and the read itself with
// its theme fallbacks (the caller frees the text with qn_free; null when not found).
int32_t qn_layout_load_file(qn_layout* layout, const char* path, const char* suffix);
char* qn_layout_read_file(qn_layout* layout, const char* path);
// 1 when "z:\diff_layout.txt" marks the external theme's copy of the file as outdated, else 0.
int32_t qn_layout_diff_check(qn_layout* layout, const char* path);
// Parses one text and builds its elements: 0, or -1 (cJSON's error printed) when invalid.
int32_t qn_layout_parse_text(qn_layout* layout, const char* text);
// The main text, then the view files: 0 or -1 with the failure line printed.
int32_t qn_layout_parse_all(qn_layout* layout);
// Loads the view files named by "wmtview" in the main file: 0, or -1 when none is named.
int32_t qn_layout_load_view_files(qn_layout* layout);
// Rewrites a theme image path (260 bytes) in place for theme 2. Logs the miss. 0.
int32_t qn_layout_theme2_path(qn_layout* layout, char* path);

// ---------------------------------------------------------------------------------------------
// The walk and the creation of elements.

// Element kinds of the file format.
#define QN_LAYOUT_KIND_LAYOUT "layout"
#define QN_LAYOUT_KIND_VIEWGROUP "viewgroup"
#define QN_LAYOUT_KIND_IMAGEVIEW "imageview"
#define QN_LAYOUT_KIND_TEXTVIEW "textview"
#define QN_LAYOUT_KIND_PROGRESS_BAR "progress_bar"
#define QN_LAYOUT_KIND_NUMVIEW "numview"
#define QN_LAYOUT_KIND_ADD "add_layout"

void qn_layout_visit(qn_layout* layout, const cJSON* item);
void qn_layout_dispatch(qn_layout* layout, const cJSON* item, const char* kind, int32_t depth,
                        int32_t id);
// Store one key of the named kind into its scratch record; other keys and kinds are ignored.
void qn_layout_set_number(qn_layout* layout, const cJSON* item, const char* kind);
void qn_layout_set_string(qn_layout* layout, const cJSON* item, const char* kind);
// The next frame id: 0 for an empty registry, else the highest id in use plus one.
int32_t qn_layout_next_id(qn_layout* layout, int32_t registry_count);
void qn_layout_commit(qn_layout* layout, const cJSON* item, int32_t depth, int32_t id);
void qn_layout_link_parent(qn_layout* layout, const char* kind, void* record, int32_t depth,
                           int32_t id);
// Appends a copy of the record to the kind's list ("layout": a copy of the layout's head;
// "layout_view": the element record itself): 0, or -1 when nothing was added.
int32_t qn_layout_add_node(qn_layout* layout, void* record, const char* kind);
// Zeroes the scratch record of a kind ("viewroot" for the "layout" element's).
void qn_layout_clear_scratch(qn_layout* layout, const char* kind);

// Create the widget of a record and load its images; the widget, or null (the record keeps a
// null view).
qn_view* qn_layout_create_imageview(qn_layout* layout, qn_layout_imageview_node* record);
qn_view* qn_layout_create_textview(qn_layout* layout, qn_layout_textview_node* record);
qn_view* qn_layout_create_progress_bar(qn_layout* layout, qn_layout_progress_node* record);
qn_view* qn_layout_create_numview(qn_layout* layout, qn_layout_numview_node* record);
qn_view* qn_layout_create_viewgroup(qn_layout* layout, qn_layout_viewgroup_node* record);
qn_view* qn_layout_create_root(qn_layout* layout, qn_layout_viewgroup_node* record);
wmt_screen* qn_layout_create_screen(qn_layout* layout);

// "add_layout": hangs every widget committed so far, once, into its parent view group.
void qn_layout_attach_all(qn_layout* layout);
void qn_layout_attach_kind(qn_layout* layout, const char* kind, const char* name);
void qn_layout_attach_to_parent(qn_layout* layout, qn_view* view, int32_t parent_depth,
                                int32_t parent_id, char* parent_name);

// ---------------------------------------------------------------------------------------------
// Lookup and removal.

// The oldest record of the kind ("textview", "imageview", "progress_bar", "viewgroup",
// "numview", or "layout" for the layout records) with exactly that name; null when none.
// Cast it to the kind's record type.
void* qn_layout_find_node(qn_layout* layout, const char* name, const char* kind);
// The widget of that record (not for "layout"); null when none was created.
qn_view* qn_layout_find_view(qn_layout* layout, const char* name, const char* kind);
// The newest record of the kind, or null.
void* qn_layout_last_node(qn_layout* layout, const char* kind);
// The newest record of the kind whose name contains the text, or null.
void* qn_layout_find_node_like(qn_layout* layout, const char* text, const char* kind);
// Takes the oldest view group of that name out of its parent and removes its subtree: 0, also
// when there is none; -1 for a null layout or name.
int32_t qn_layout_remove_viewgroup(qn_layout* layout, const char* name);
// Removes the records (and widgets) of the view's subtree, descendants first.
void qn_layout_remove_tree(qn_layout* layout, qn_view* view);
// Removes the record that holds this widget, with the widget and its images: 0, or -1 when no
// record holds it (widgets that code made are left to their owner).
int32_t qn_layout_remove_view(qn_layout* layout, qn_view* view);
void qn_layout_registry_remove(qn_list* registry, int32_t depth, int32_t id, const char* kind);
void qn_layout_remove_element(qn_layout* layout, const char* name);
