// FreeType's system interface: memory comes from the heap (qn_malloc) and font files are read
// through the file layer (qfopen / qfread), so a font path is a device path such as
// "z:\fonts\default.ttf" and may name a package entry. Also the library's and the faces' lives.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_SYSTEM_H

#include <cstdio>
#include <cstring>

#include "quarn/fs/fs.h"
#include "quarn/graphics/ft_render.h"
#include "quarn/host/host.h"

namespace {

void* heap_alloc(FT_Memory, long size) { return qn_malloc(size_t(size)); }
void heap_free(FT_Memory, void* block) { qn_free(block); }
void* heap_realloc(FT_Memory, long, long new_size, void* block) {
    return qn_realloc(block, size_t(new_size));
}

// One open font file. FreeType keeps the stream record for the face's life and calls `close`
// when the face ends (or its opening fails), which closes the file and frees the record.
struct file_stream {
    FT_StreamRec rec;
    qf_file* file;
    unsigned long position;
};

unsigned long stream_read(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                          unsigned long count) {
    auto* s = static_cast<file_stream*>(stream->descriptor.pointer);
    if (offset != s->position) {
        if (offset > 0x7FFFFFFFul || qfseek(s->file, int32_t(offset), SEEK_SET) < 0) {
            return count == 0 ? 1 : 0;  // a bare seek reports failure by a non-zero answer
        }
        s->position = offset;
    }
    if (count == 0) return 0;
    const int32_t want = count > 0x7FFFFFFFul ? 0x7FFFFFFF : int32_t(count);
    const int32_t got = qfread(buffer, 1, want, s->file);
    if (got <= 0) return 0;
    s->position += static_cast<unsigned long>(got);
    return static_cast<unsigned long>(got);
}

void stream_close(FT_Stream stream) {
    auto* s = static_cast<file_stream*>(stream->descriptor.pointer);
    qfclose(s->file);
    qn_free(s);
}

// The file's stream, or null when it does not open or is empty.
file_stream* open_stream(const char* path) {
    qf_file* file = qfopen(path, "rb");
    if (!file) return nullptr;
    int32_t size = -1;
    if (qfseek(file, 0, SEEK_END) >= 0) size = qftell(file);
    if (size <= 0 || qfseek(file, 0, SEEK_SET) < 0) {
        qfclose(file);
        return nullptr;
    }
    auto* s = static_cast<file_stream*>(qn_malloc(sizeof(file_stream)));
    if (!s) {
        qfclose(file);
        return nullptr;
    }
    std::memset(s, 0, sizeof *s);
    s->file = file;
    s->position = 0;
    s->rec.size = static_cast<unsigned long>(size);
    s->rec.pos = 0;
    s->rec.descriptor.pointer = s;
    s->rec.read = stream_read;
    s->rec.close = stream_close;
    return s;
}

void end_faces(ft2_render* render) {
    for (ft2_face_slot& slot : render->slots) {
        if (slot.face) FT_Done_Face(slot.face);
        slot.face = nullptr;
    }
    // Fallback faces are looked for again from the start with the next faces.
    for (int32_t i = 0; i < render->fallback_count; ++i) {
        if (render->fallbacks[i].slot.face) FT_Done_Face(render->fallbacks[i].slot.face);
        render->fallbacks[i].slot.face = nullptr;
    }
    render->fallback_count = 0;
    render->own_generation = 0;
    std::memset(render->fallback_tried, 0, sizeof render->fallback_tried);
}

void end_library(ft2_render* render) { ft2_library_end(&render->library, &render->memory); }

int32_t start_library(ft2_render* render) {
    return ft2_library_start(&render->library, &render->memory);
}

}  // namespace

int32_t ft2_library_start(FT_Library* library, FT_Memory* memory) {
    *library = nullptr;
    *memory = nullptr;
    auto* heap = static_cast<FT_Memory>(qn_malloc(sizeof(FT_MemoryRec_)));
    if (!heap) return FT_Err_Out_Of_Memory;
    heap->user = nullptr;
    heap->alloc = heap_alloc;
    heap->free = heap_free;
    heap->realloc = heap_realloc;
    FT_Library made = nullptr;
    FT_Error error = FT_New_Library(heap, &made);
    if (error) {
        qn_free(heap);
        return error;
    }
    FT_Add_Default_Modules(made);
    FT_Set_Default_Properties(made);
    *library = made;
    *memory = heap;
    return 0;
}

void ft2_library_end(FT_Library* library, FT_Memory* memory) {
    if (*library) FT_Done_Library(*library);
    *library = nullptr;
    if (*memory) qn_free(*memory);
    *memory = nullptr;
}

int32_t ft2_render_init(ft2_render* render, int32_t hres, int32_t vres, int32_t target_type,
                        void* pixels, int32_t width, int32_t height) {
    if (!render || hres <= 0 || vres <= 0 || width <= 0 || height <= 0) return -1;
    if (target_type != FT2_TARGET_RGB565 && target_type != FT2_TARGET_RGB24 &&
        target_type != FT2_TARGET_ARGB32) {
        return -1;
    }
    render->hres = hres;
    render->vres = vres;
    render->target_type = target_type;
    render->pixels = static_cast<uint8_t*>(pixels);
    render->width = width;
    render->height = height;
    render->stride = width * (target_type == FT2_TARGET_ARGB32   ? 4
                              : target_type == FT2_TARGET_RGB565 ? 2
                                                                 : 3);
    render->clip_left = 0;
    render->clip_right = width;
    render->clip_top = 0;
    render->clip_bottom = height;
    std::memset(&render->attr, 0, sizeof render->attr);
    std::memset(render->matrix, 0, sizeof render->matrix);
    std::memset(render->color_table, 0, sizeof render->color_table);
    render->glyph_loads = 0;
    end_faces(render);
    end_library(render);
    return start_library(render);
}

int32_t ft2_render_close_faces(ft2_render* render) {
    if (render) end_faces(render);
    return 0;
}

void ft2_render_release(ft2_render* render) {
    if (!render) return;
    end_faces(render);
    end_library(render);
}

int32_t ft2_render_open_face(FT_Library* library, ft2_face_slot* slot, const char* path,
                             int32_t face_index) {
    if (!library || !slot || !path) return -1;
    if (!*library) return -2;
    if (slot->face) FT_Done_Face(slot->face);
    slot->face = nullptr;
    file_stream* stream = open_stream(path);
    if (!stream) return FT_Err_Cannot_Open_Resource;
    FT_Open_Args args;
    std::memset(&args, 0, sizeof args);
    args.flags = FT_OPEN_STREAM;
    args.stream = &stream->rec;
    FT_Face face = nullptr;
    // On failure FreeType has already closed (and so freed) the stream.
    FT_Error error = FT_Open_Face(*library, &args, face_index, &face);
    if (error) return error;
    slot->face = face;
    return 0;
}
