// The document-driver registry: 16 slots, a driver chosen by the path's extension, the open
// document kept in the driver's own slot, and one forwarding call per document operation. A
// null slot answers 0 from get lines and -1 from every other operation.
#include "ebook/ebook_private.h"

namespace {

// A document lives from docdrv_open to docdrv_close inside the slot of the driver that reads it,
// and the slot pointer is what callers pass to the other operations. Those go through forward,
// which picks the driver's function and hands it the stored document. Drivers must be registered
// before a path with their extension can be opened. As a slot has room for one document, close it
// before opening another with the same driver.
docdrv_slot g_slots[DOCDRV_SLOTS];

// Calls operation `op` of the slot's driver with its document, or answers `fail`.
template <auto op, class... Args>
int32_t forward(docdrv_slot* slot, int32_t fail, Args... args) {
    // A driver may leave an operation null: the caller then gets the same answer as for a null
    // slot.
    if (!slot || !(slot->ops.*op)) return fail;
    return (slot->ops.*op)(slot->doc, args...);
}

}  // namespace

int32_t docdrv_init(void) {
    // Clearing comes first, so drivers other than the text one have to be registered after this
    // call.
    ebook::registry_clear(g_slots);
    txt_register();
    return 0;
}

int32_t docdrv_register(const docdrv_ops* ops, const char* name) {
    // The name is what docdrv_open compares with the path's extension, so it must have the form
    // path_extension gives.
    return ebook::registry_add(g_slots, ops, name);
}

int32_t docdrv_unregister(const char* name) { return ebook::registry_remove(g_slots, name); }

docdrv_slot* docdrv_open(const char* path, const char* mode, const char* font_path,
                         int32_t font_size) {
    docdrv_slot* slot = ebook::registry_find(g_slots, ebook::path_extension(path));
    if (!slot || !slot->ops.open) return nullptr;
    slot->doc = slot->ops.open(path, mode, font_path, font_size);
    // When the driver cannot open the path the caller gets null and has nothing to close; the
    // driver stays registered for another try.
    return slot->doc ? slot : nullptr;
}

int32_t docdrv_close(docdrv_slot* slot) {
    if (!slot) return -1;
    // The driver closes its document before the slot is emptied. Emptying drops the operations
    // too, so the driver must be registered again before its next open.
    if (slot->ops.close) slot->ops.close(slot->doc);
    *slot = docdrv_slot{};
    return 0;
}

int32_t docdrv_get_lines(docdrv_slot* s, doc_line_list* list, int32_t max) {
    // The failure answer is 0 because the result is a line count: no driver means no lines.
    return forward<&docdrv_ops::get_lines>(s, 0, list, max);
}
int32_t docdrv_seek(docdrv_slot* s, int32_t count, int32_t whence) {
    return forward<&docdrv_ops::seek>(s, -1, count, whence);
}
int32_t docdrv_tell(docdrv_slot* s) { return forward<&docdrv_ops::tell>(s, -1); }
int32_t docdrv_control(docdrv_slot* s, int32_t a, int32_t b) {
    return forward<&docdrv_ops::control>(s, -1, a, b);
}
int32_t docdrv_set_font(docdrv_slot* s, const char* path, int32_t size) {
    return forward<&docdrv_ops::set_font>(s, -1, path, size);
}
int32_t docdrv_set_font_style(docdrv_slot* s, int32_t value) {
    return forward<&docdrv_ops::set_font_style>(s, -1, value);
}
int32_t docdrv_get_font_style(docdrv_slot* s) {
    // A -1 here can also be the driver's own answer, so it does not prove that the operation is
    // absent.
    return forward<&docdrv_ops::get_font_style>(s, -1);
}
int32_t docdrv_set_text_size(docdrv_slot* s, int32_t value) {
    return forward<&docdrv_ops::set_text_size>(s, -1, value);
}
int32_t docdrv_get_text_size(docdrv_slot* s) { return forward<&docdrv_ops::get_text_size>(s, -1); }
int32_t docdrv_glyph_metrics(docdrv_slot* s, char16_t character, glyph_info* glyph) {
    return forward<&docdrv_ops::glyph_metrics>(s, -1, character, glyph);
}
int32_t docdrv_set_param(docdrv_slot* s, int16_t value) {
    return forward<&docdrv_ops::set_param>(s, -1, value);
}
int32_t docdrv_get_param(docdrv_slot* s) { return forward<&docdrv_ops::get_param>(s, -1); }
int32_t docdrv_set_line_width(docdrv_slot* s, int16_t width) {
    return forward<&docdrv_ops::set_line_width>(s, -1, width);
}
int32_t docdrv_get_text_length(docdrv_slot* s) {
    return forward<&docdrv_ops::get_text_length>(s, -1);
}
int32_t docdrv_set_codec(docdrv_slot* s, int32_t index) {
    return forward<&docdrv_ops::set_codec>(s, -1, index);
}
int32_t docdrv_get_codec(docdrv_slot* s) { return forward<&docdrv_ops::get_codec>(s, -1); }
int32_t docdrv_bmk_read(docdrv_slot* s, void* buffer, int32_t n) {
    // A null slot gives -1 here, where bmk_read gives 0 for a null store, so test for a negative
    // result before using it as a count.
    return forward<&docdrv_ops::bmk_read>(s, -1, buffer, n);
}
int32_t docdrv_bmk_write(docdrv_slot* s, const void* buffer, int32_t n) {
    return forward<&docdrv_ops::bmk_write>(s, -1, buffer, n);
}
// n is wide enough for a pointer, since bmk_seek takes the address of a name in it when whence is
// 11.
int32_t docdrv_bmk_seek(docdrv_slot* s, intptr_t n, int32_t whence) {
    return forward<&docdrv_ops::bmk_seek>(s, -1, n, whence);
}
int32_t docdrv_bmk_tell(docdrv_slot* s) { return forward<&docdrv_ops::bmk_tell>(s, -1); }
int32_t docdrv_bmk_delete(docdrv_slot* s, int32_t n) {
    return forward<&docdrv_ops::bmk_delete>(s, -1, n);
}
// The key follows the same pattern in bmk_find: an id when high is 0 or more, else the address of
// a name.
int32_t docdrv_bmk_find(docdrv_slot* s, intptr_t key, int32_t high, bmk_head* heads,
                        int32_t unused) {
    return forward<&docdrv_ops::bmk_find>(s, -1, key, high, heads, unused);
}
int32_t docdrv_bmk_set_max(docdrv_slot* s, int32_t value) {
    return forward<&docdrv_ops::bmk_set_max>(s, -1, value);
}
int32_t docdrv_bmk_get_max(docdrv_slot* s) { return forward<&docdrv_ops::bmk_get_max>(s, -1); }
