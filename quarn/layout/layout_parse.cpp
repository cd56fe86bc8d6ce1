// The parse driver and the walk over a parsed file. Every member is visited in order; an object
// with a key opens an element (a frame on the frame stack, with an id from the registry); a
// number or string is a key of the element whose frame is last on the stack; a true member
// commits the element its key names.
//
//   {"viewgroup": {            frame (1, 7, "viewgroup") pushed
//       "name": "vg_page",     key of frame 7
//       "textview": {          frame (2, 8, "textview") pushed
//           "name": "tv", ...
//           "textview": true}, commit: widget made, frame 8 popped, parent = frame 7
//       "viewgroup": true},    commit: frame 7 popped, parent = the frame below (the root)
//   "add_layout": true}        every widget not yet attached joins its parent group
#include <cjson/cJSON.h>

#include <algorithm>
#include <string>
#include <vector>

#include "quarn/layout/layout_private.h"
#include "quarn/system/source_name.h"

using namespace qn_layout_impl;

namespace {

constexpr const char* kErrorView = "error_view";

// The kinds whose objects are elements of the file format.
bool is_element_kind(const char* key) {
    return std::strcmp(key, QN_LAYOUT_KIND_LAYOUT) == 0 || kind_by_name(key) != nullptr;
}

qn_layout_frame* last_frame(qn_list* stack) {
    const int32_t n = qn_list_get_count(stack);
    return n > 0 ? static_cast<qn_layout_frame*>(qn_list_get(stack, n - 1)) : nullptr;
}

// Nesting of objects and arrays below (and including) the item.
int32_t nesting(const cJSON* item) {
    int32_t deepest = 0;
    for (const cJSON* child = item->child; child; child = child->next) {
        deepest = std::max(deepest, nesting(child));
    }
    return (cJSON_IsObject(item) || cJSON_IsArray(item)) ? deepest + 1 : deepest;
}

// Opens the element of an object member: a new frame on the stack and, for the kinds of the
// file format, in the registry. False when the file has opened all the elements it may.
bool open_frame(qn_layout* layout, const cJSON* item, qn_layout_frame* frame) {
    if (layout->file_frames >= QN_LAYOUT_MAX_FILE_ELEMENTS) {
        qn_log_error(kTag, "layout file opens more than %d elements; the rest is ignored\n",
                     QN_LAYOUT_MAX_FILE_ELEMENTS);
        layout->file_capped = 1;
        return false;
    }
    ++layout->file_frames;
    *frame = {};
    frame->depth = layout->depth;
    frame->id = qn_layout_next_id(layout, qn_list_get_count(layout->frame_registry));
    copy_text(frame->name, sizeof frame->name, item->string);
    if (is_element_kind(item->string)) qn_list_append(layout->frame_registry, frame);
    qn_list_append(layout->frame_stack, frame);
    return true;
}

bool same_frame(const qn_layout_frame& a, const qn_layout_frame& b) {
    return a.depth == b.depth && a.id == b.id && same_text(a.name, b.name, sizeof a.name);
}

// An element of no known kind is ignored whole: its keys went to its own frame, and the frame
// goes when its object ends, so the elements around it keep their parents.
void close_unknown(qn_layout* layout, const qn_layout_frame& frame, int32_t stack_below) {
    qn_layout_frame* last = last_frame(layout->frame_stack);
    if (qn_list_get_count(layout->frame_stack) == stack_below + 1 && last &&
        same_frame(*last, frame)) {
        qn_list_remove(layout->frame_stack, stack_below);
    }
}

std::vector<qn_layout_frame> frames_of(qn_list* stack) {
    std::vector<qn_layout_frame> frames;
    for (int32_t i = 0; i < qn_list_get_count(stack); ++i) {
        frames.push_back(*static_cast<qn_layout_frame*>(qn_list_get(stack, i)));
    }
    return frames;
}

// Parses one added or view file. A well-formed file leaves the frame stack as it found it and
// the scratch records empty; a broken one (elements never committed, commits of elements it
// never opened) must not misplace the elements of the files after it, so the stack is put back,
// the ids of its unclosed elements are given up and every file starts with empty scratches.
void parse_file(qn_layout* layout, const char* text) {
    const std::vector<qn_layout_frame> before = frames_of(layout->frame_stack);
    // Keys of an element a broken file never committed must not reach the next file's element.
    for (const char* kind :
         {QN_LAYOUT_KIND_VIEWGROUP, QN_LAYOUT_KIND_IMAGEVIEW, QN_LAYOUT_KIND_TEXTVIEW,
          QN_LAYOUT_KIND_PROGRESS_BAR, QN_LAYOUT_KIND_NUMVIEW}) {
        qn_layout_clear_scratch(layout, kind);
    }
    qn_layout_parse_text(layout, text);
    for (const qn_layout_frame& f : frames_of(layout->frame_stack)) {
        const bool kept = std::any_of(before.begin(), before.end(),
                                      [&](const qn_layout_frame& b) { return same_frame(b, f); });
        if (!kept) qn_layout_registry_remove(layout->frame_registry, f.depth, f.id, f.name);
    }
    qn_list_clear(layout->frame_stack);
    for (const qn_layout_frame& f : before) qn_list_append(layout->frame_stack, &f);
}

}  // namespace

void qn_layout_visit(qn_layout* layout, const cJSON* item) {
    if (!layout || !item || layout->file_capped) return;
    layout->depth += 1;
    qn_layout_frame current = {};
    bool unknown = false;
    int32_t stack_below = 0;
    if (cJSON_IsObject(item) && item->string) {
        stack_below = qn_list_get_count(layout->frame_stack);
        if (!open_frame(layout, item, &current)) {
            layout->depth -= 1;
            return;
        }
        unknown = !is_element_kind(item->string);
    } else if (layout->depth > 0 && last_frame(layout->frame_stack)) {
        current = *last_frame(layout->frame_stack);
    } else {
        copy_text(current.name, sizeof current.name, kErrorView);
    }
    qn_layout_dispatch(layout, item, current.name, current.depth, current.id);
    for (const cJSON* child = item->child; child; child = child->next) {
        qn_layout_visit(layout, child);
    }
    if (unknown) close_unknown(layout, current, stack_below);
    layout->depth -= 1;
}

void qn_layout_dispatch(qn_layout* layout, const cJSON* item, const char* kind, int32_t depth,
                        int32_t id) {
    if (!layout || !item) return;
    if (cJSON_IsTrue(item)) {
        qn_layout_commit(layout, item, depth, id);
    } else if (cJSON_IsNumber(item)) {
        qn_layout_set_number(layout, item, kind);
    } else if (cJSON_IsString(item)) {
        qn_layout_set_string(layout, item, kind);
    }
}

int32_t qn_layout_next_id(qn_layout* layout, int32_t registry_count) {
    if (!layout || registry_count <= 0) return 0;
    // The registry's highest id plus one: ids of removed elements at the top are given out again.
    int32_t highest = 0;
    for (int32_t i = 0; i < registry_count; ++i) {
        auto* f = static_cast<qn_layout_frame*>(qn_list_get(layout->frame_registry, i));
        if (f && (i == 0 || f->id > highest)) highest = f->id;
    }
    return highest + 1;
}

int32_t qn_layout_parse_text(qn_layout* layout, const char* text) {
    if (!layout || !text) return -1;
    cJSON* root = cJSON_Parse(text);
    if (!root) {
        const char* error = cJSON_GetErrorPtr();
        std::printf("%s\n", error ? error : "");
        std::fflush(stdout);
        return -1;
    }
    if (nesting(root) > QN_LAYOUT_MAX_NESTING) {
        qn_log_error(kTag, "layout nested deeper than %d levels refused\n", QN_LAYOUT_MAX_NESTING);
        cJSON_Delete(root);
        return -1;
    }
    layout->file_frames = 0;
    layout->file_commits = 0;
    layout->file_capped = 0;
    for (const cJSON* member = root->child; member; member = member->next) {
        qn_layout_visit(layout, member);
    }
    cJSON_Delete(root);
    return 0;
}

int32_t qn_layout_parse_all(qn_layout* layout) {
    if (!layout) return -1;
    layout->depth = -1;
    if (qn_layout_parse_text(layout, layout->main_text) != 0) {
        print_failure(qn_source_name(__FILE__), __LINE__, "layout parse fail");
        return -1;
    }
    if (qn_layout_load_view_files(layout) != 0) {
        print_failure(qn_source_name(__FILE__), __LINE__, "view parse fail");
        return -1;
    }
    return 0;
}

int32_t qn_layout_load_view_files(qn_layout* layout) {
    if (!layout) return -1;
    // Names that the view files add are collected but not loaded: the count is taken once.
    const int32_t count = qn_list_get_count(layout->view_files);
    if (count == 0) return -1;
    std::string folder = layout->file_path;
    const size_t slash = folder.rfind('\\');
    folder.resize(slash == std::string::npos ? 0 : slash + 1);
    for (int32_t i = 0; i < count; ++i) {
        const auto* name = static_cast<const char*>(qn_list_get(layout->view_files, i));
        if (!name) continue;
        layout->depth = 0;
        const std::string path = folder + std::string(name, strnlen(name, QN_LAYOUT_NAME_SIZE));
        if (char* text = qn_layout_read_file(layout, path.c_str())) {
            parse_file(layout, text);
            qn_free(text);
        }
    }
    return 0;
}

int32_t qn_layout_load_file(qn_layout* layout, const char* path, const char* suffix) {
    if (!layout || !path) return -1;
    layout->depth = 0;
    if (suffix) copy_text(layout->name_suffix, sizeof layout->name_suffix, suffix);
    char* text = qn_layout_read_file(layout, path);
    if (text) {
        parse_file(layout, text);
        qn_free(text);
    }
    layout->name_suffix[0] = '\0';
    return text ? 0 : -1;
}
