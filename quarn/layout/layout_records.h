// The records of the layout engine: the `qn_layout` an activity keeps for every screen it has
// loaded, one record per committed element of each kind (view group, image view, text view,
// progress bar, number view), the layout records with their screens, the element list in
// commit order and the frames of the parse. Records sit in intrusive circular lists whose head
// is a sentinel; each record begins with its two links.
#pragma once

#include <cstdint>

#include "quarn/graphics/graphics.h"
#include "quarn/system/system.h"
#include "quarn/widgets/widgets.h"

enum : int32_t {
    QN_LAYOUT_NAME_SIZE = 64,      // element names: 63 characters and a 0, suffix included
    QN_LAYOUT_PATH_SIZE = 260,     // formatted image paths and file paths: 259 and a 0
    QN_LAYOUT_VISIBLE_SIZE = 8,    // "visible": 7 characters and a 0
    QN_LAYOUT_KIND_SIZE = 32,      // element kinds: 31 characters and a 0
    QN_LAYOUT_SUFFIX_SIZE = 8,     // name suffix: 7 characters and a 0
    QN_LAYOUT_IMAGES = 8,          // image slots, and as many focus image slots
    QN_LAYOUT_TEXT_KEYS = 4,       // text keys of a text view
    QN_LAYOUT_LIST_CAPACITY = 16,  // first capacity of the frame and view-file lists
    QN_LAYOUT_LOCKS = 7,
    QN_LAYOUT_LISTS = 7,
};

// Locks, one per record list, in the order they are created.
enum : int32_t {
    QN_LAYOUT_LOCK_PROGRESS_BAR = 0,
    QN_LAYOUT_LOCK_NUMVIEW = 1,
    QN_LAYOUT_LOCK_TEXTVIEW = 2,
    QN_LAYOUT_LOCK_IMAGEVIEW = 3,
    QN_LAYOUT_LOCK_VIEWGROUP = 4,
    QN_LAYOUT_LOCK_LAYOUT = 5,
    QN_LAYOUT_LOCK_ELEMENT = 6,
};

// Record lists.
enum : int32_t {
    QN_LAYOUT_LIST_LAYOUT = 0,
    QN_LAYOUT_LIST_ELEMENT = 1,
    QN_LAYOUT_LIST_VIEWGROUP = 2,
    QN_LAYOUT_LIST_TEXTVIEW = 3,
    QN_LAYOUT_LIST_IMAGEVIEW = 4,
    QN_LAYOUT_LIST_PROGRESS_BAR = 5,
    QN_LAYOUT_LIST_NUMVIEW = 6,
};

// The links every record begins with; a list head is a sentinel of this type.
struct qn_dlist {
    qn_dlist* next;
    qn_dlist* prev;
};

// One element of the parse: its nesting depth, its id and its kind.
struct qn_layout_frame {
    int32_t depth;
    int32_t id;
    char name[QN_LAYOUT_NAME_SIZE];
};
static_assert(sizeof(qn_layout_frame) == 72, "frame lists hold 72-byte items");

typedef char qn_layout_path[QN_LAYOUT_PATH_SIZE];

struct qn_layout_viewgroup_node {
    qn_dlist links;
    int32_t zorder;
    uint32_t layer_flags;
    int32_t dither;
    int32_t color_mode;
    uint32_t color;
    uint32_t focus_color;
    int32_t attached;
    int32_t part;
    int32_t not_create;
    int32_t scroll_min_x;
    int32_t scroll_max_x;
    int32_t scroll_min_y;
    int32_t scroll_max_y;
    int32_t bd_max_x;
    int32_t bd_min_x;
    wmt_rect rect;
    wmt_rect layer_rect;
    wmt_rect content_rect;
    wmt_rect touch_rect;
    char visible[QN_LAYOUT_VISIBLE_SIZE];
    qn_bitmap* images[QN_LAYOUT_IMAGES];
    qn_bitmap* background_image;
    qn_view* view;
    int32_t depth;
    int32_t id;
    int32_t parent_depth;
    int32_t parent_id;
    char name[QN_LAYOUT_NAME_SIZE];
    char type[QN_LAYOUT_NAME_SIZE];
    char parent_name[QN_LAYOUT_NAME_SIZE];
    qn_layout_path image_paths[QN_LAYOUT_IMAGES];
    qn_layout_path background_path;
};

struct qn_layout_imageview_node {
    qn_dlist links;
    wmt_rect rect;
    int32_t attached;
    int32_t color_mode;
    int32_t dither;
    qn_view* view;
    int32_t depth;
    int32_t id;
    int32_t parent_depth;
    int32_t parent_id;
    wmt_rect touch_rect;
    char visible[QN_LAYOUT_VISIBLE_SIZE];
    qn_bitmap* images[2 * QN_LAYOUT_IMAGES];  // 8 images, then 8 focus images
    char name[QN_LAYOUT_NAME_SIZE];
    char parent_name[QN_LAYOUT_NAME_SIZE];
    qn_layout_path image_paths[QN_LAYOUT_IMAGES];
    qn_layout_path focus_paths[QN_LAYOUT_IMAGES];
};

struct qn_layout_textview_node {
    qn_dlist links;
    uint32_t color;
    uint32_t focus_color;
    uint32_t type;
    int32_t dither;
    int32_t size;
    int32_t attached;
    uint32_t highlight_color;
    uint32_t bg_color;
    wmt_rect rect;
    wmt_rect touch_rect;
    qn_view* view;
    int32_t depth;
    int32_t id;
    int32_t parent_depth;
    int32_t parent_id;
    char visible[QN_LAYOUT_VISIBLE_SIZE];
    int32_t measure;
    qn_bitmap* images[QN_LAYOUT_IMAGES];
    qn_layout_path image_paths[QN_LAYOUT_IMAGES];
    char name[QN_LAYOUT_NAME_SIZE];
    char parent_name[QN_LAYOUT_NAME_SIZE];
    char text_file[QN_LAYOUT_NAME_SIZE];
    char text_keys[QN_LAYOUT_TEXT_KEYS][QN_LAYOUT_NAME_SIZE];
};

struct qn_layout_progress_node {
    qn_dlist links;
    wmt_rect rect;
    int32_t dither;
    int32_t attached;
    qn_view* view;
    wmt_rect touch_rect;
    int32_t style;
    uint32_t color;
    int32_t move_cb;
    int32_t depth;
    int32_t id;
    int32_t parent_depth;
    int32_t parent_id;
    char visible[QN_LAYOUT_VISIBLE_SIZE];
    qn_bitmap* images[2 * QN_LAYOUT_IMAGES];  // 8 images, then 8 focus images
    char name[QN_LAYOUT_NAME_SIZE];
    char parent_name[QN_LAYOUT_NAME_SIZE];
    qn_layout_path image_paths[QN_LAYOUT_IMAGES];
    qn_layout_path focus_paths[QN_LAYOUT_IMAGES];
};

struct qn_layout_numview_node {
    qn_dlist links;
    int32_t attached;
    int32_t dither;
    qn_view* view;
    wmt_rect rect;
    uint32_t align;
    int32_t depth;
    int32_t id;
    int32_t parent_depth;
    int32_t parent_id;
    char visible[QN_LAYOUT_VISIBLE_SIZE];
    qn_bitmap* images[2 * QN_LAYOUT_IMAGES];  // not loaded by the engine
    char name[QN_LAYOUT_NAME_SIZE];
    char parent_name[QN_LAYOUT_NAME_SIZE];
    qn_layout_path image_paths[QN_LAYOUT_IMAGES];
    qn_layout_path focus_paths[QN_LAYOUT_IMAGES];
};

// A layout record: the copy of a layout's head made when its "layout" element is committed.
struct qn_layout_record {
    qn_dlist links;
    wmt_rect root;
    wmt_screen* screen;
    char name[QN_LAYOUT_NAME_SIZE];
};

// One committed element, in commit order; the attach step walks these.
struct qn_layout_element {
    qn_dlist links;
    char name[QN_LAYOUT_NAME_SIZE];
    char kind[QN_LAYOUT_KIND_SIZE];
};

struct qn_layout;

typedef qn_bitmap* (*qn_layout_image_loader)(const void* path, uint32_t color_mode, int32_t dither);
typedef void (*qn_layout_image_release)(qn_bitmap* image);
typedef int32_t (*qn_layout_lock_fn)(qn_layout* layout, const char* kind, const char* file,
                                     int32_t line);
typedef int32_t (*qn_layout_unlock_fn)(qn_layout* layout, const char* kind);

struct qn_layout {
    // The head, copied into the layout-record list when the "layout" element is committed.
    qn_dlist links;  // used only in the copies
    wmt_rect root;
    wmt_screen* screen;
    char name[QN_LAYOUT_NAME_SIZE];

    qn_mutex locks[QN_LAYOUT_LOCKS];  // QN_LAYOUT_LOCK_*

    // Where the keys of the element being read are collected, one per kind, and the view-group
    // shaped one of the "layout" element.
    qn_layout_imageview_node scratch_imageview;
    qn_layout_textview_node scratch_textview;
    qn_layout_progress_node scratch_progress_bar;
    qn_layout_numview_node scratch_numview;
    qn_layout_viewgroup_node scratch_viewgroup;
    qn_layout_viewgroup_node scratch_viewroot;

    qn_list* frame_stack;     // qn_layout_frame: the open elements
    qn_list* frame_registry;  // qn_layout_frame: every element with an id in use
    qn_list* view_files;      // 64-byte names from "wmtview"

    qn_dlist lists[QN_LAYOUT_LISTS];  // QN_LAYOUT_LIST_*

    int32_t theme;    // 0-based theme index
    int32_t depth;    // nesting depth during a parse; -1 before the main file
    char* main_text;  // the main file's text, owned
    char name_suffix[QN_LAYOUT_SUFFIX_SIZE];  // appended to element names during one file
    char file_path[QN_LAYOUT_PATH_SIZE];      // the main file's path
    int32_t image_failure;                    // 2 once an image failed on the theme 2 path too
    const char* path_format;                  // QN_LAYOUT_IMAGE_FORMAT_BUILTIN or _EXTERNAL
    int32_t external;                         // 1 while the external theme's folders are used
    qn_layout_image_loader image_loader;
    qn_layout_image_release image_release;
    qn_layout_lock_fn lock;
    qn_layout_unlock_fn unlock;

    // Bounds on what one file may build (a theme package's files are outside input).
    int32_t file_frames;   // elements opened by the file being parsed
    int32_t file_commits;  // elements committed by it
    int32_t file_capped;   // 1 once the file met a bound; the rest of it is not read
    int32_t records;       // element records of the five widget kinds alive in the layout
    // 1 when records or elements came after the last attach step.
    int32_t attach_pending;
};

#define QN_LAYOUT_IMAGE_FORMAT_BUILTIN "z:\\quarn\\theme%d\\%s"
#define QN_LAYOUT_IMAGE_FORMAT_EXTERNAL "v0:\\theme\\%s"
