// The e-book engine: four registries of named handlers (virtual-file backends, code-page
// decoders, font drivers, document drivers), the plain-text document driver "TXT" that lays a
// book out in lines of a pixel width, and a store of fixed-size bookmark records. Clients open
// a thing by name, extension or path and get a slot pointer through which every further call is
// forwarded. Files are reached only through the virtual files, whose "FILE" backend sits on the
// file layer (`qf*`), so book paths are device paths such as "a:\book\x.txt".
//
// Registry rules shared by all four: names of at most 11 characters, compared ignoring ASCII
// case; registering takes the first free slot (a duplicate name is allowed, lookups find the
// first); register and unregister answer 0 done, -1 null argument, -2 name too long, -3 no free
// slot or no such name. Every init clears its table and registers the built-in handlers.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t EBOOK_NAME_MAX = 11;

// ---------------------------------------------------------------------------------------------
// Virtual files.

struct vfile_ops {
    void* (*open)(const char* path, const char* mode);  // backend handle, or null
    int32_t (*close)(void* handle);
    int32_t (*read)(void* handle, void* buffer, int32_t count);  // bytes read
    int32_t (*write)(void* handle, const void* buffer, int32_t count);
    int32_t (*seek)(void* handle, int32_t offset, int32_t whence);  // 0 done
    int32_t (*tell)(void* handle);
    int32_t (*control)(void* handle, int32_t a, int32_t b);
};

struct vfile_backend {
    vfile_ops ops;
    char name[EBOOK_NAME_MAX + 1];  // empty while the slot is free
};

// An open file; a pointer to the record is the handle clients hold.
struct vfile {
    vfile_backend* backend;  // null while the record is free
    void* handle;
};

constexpr int32_t VFILE_BACKENDS = 8;
constexpr int32_t VFILE_OPEN_MAX = 16;

int32_t vfile_init(void);
int32_t vfile_register(const vfile_ops* ops, const char* name);
int32_t vfile_unregister(const char* name);
// A path needs a ':' at position 11 or before; every such path goes to the backend "file".
vfile* vfile_open(const char* path, const char* mode);
int32_t vfile_close(vfile* f);
int32_t vfile_read(vfile* f, void* buffer, int32_t count);
int32_t vfile_write(vfile* f, const void* buffer, int32_t count);
int32_t vfile_seek(vfile* f, int32_t offset, int32_t whence);
int32_t vfile_tell(vfile* f);
int32_t vfile_control(vfile* f, int32_t a, int32_t b);

// ---------------------------------------------------------------------------------------------
// Code-page decoders: bytes to UTF-16, one way.

// One decode request. With both output pointers null the call only counts.
struct codec_convert {
    int32_t in_length;      // input bytes
    int32_t out_capacity;   // output bytes; the characters that fit are half of it
    int32_t out_count;      // characters produced (set by the decoder)
    const uint8_t* in;      // input bytes
    char16_t* out;          // output characters, or null
    uint16_t* out_offsets;  // byte offset in the input where each character starts, or null
};

struct codec_ops {
    void* (*open)(const char* name, const char* param);  // the decoder's use counter
    int32_t (*close)(void* handle);
    int32_t (*reset)(void* handle, int32_t a, int32_t b);
    // Bytes consumed. A multi-byte unit cut by the end of the input stays unconsumed.
    int32_t (*convert)(void* handle, codec_convert* request);
};

// A registry slot; a pointer to it is the handle of an open decoder.
struct codec_slot {
    codec_ops ops;
    char name[EBOOK_NAME_MAX + 1];
    void* handle;
};

constexpr int32_t CODEC_SLOTS = 32;

// Registers the twenty decoders (see the engine's name table, `txt_codec_name`).
int32_t codec_init(void);
int32_t codec_register(const codec_ops* ops, const char* name);
int32_t codec_unregister(const char* name);
codec_slot* codec_open(const char* name, const char* param);
// Closes the decoder and empties its slot: opening it again needs codec_init first.
int32_t codec_close(codec_slot* slot);
int32_t codec_reset(codec_slot* slot, int32_t a, int32_t b);
int32_t codec_decode(codec_slot* slot, codec_convert* request);

// ---------------------------------------------------------------------------------------------
// Fonts and the glyph cache.

// One rendered glyph. Bitmap: 8-bit coverage, rows of `width` bytes; null asks for metrics only.
struct glyph_info {
    int16_t width;
    int16_t rows;
    int16_t left;
    int16_t top;
    int16_t advance;
    uint16_t capacity;  // bitmap bytes
    uint8_t* bitmap;
};

struct fontdrv_ops {
    void* (*open)(const char* path, int32_t size);
    int32_t (*close)(void* handle);
    int32_t (*control)(void* handle, int32_t a, int32_t b);
    int32_t (*set_style)(void* handle, int32_t value);  // previous value
    int32_t (*get_style)(void* handle);
    int32_t (*set_size)(void* handle, int32_t pixels);  // previous value
    int32_t (*get_size)(void* handle);
    int32_t (*render)(void* handle, char16_t character, glyph_info* glyph);  // 0
};

struct fontdrv_slot {
    fontdrv_ops ops;
    char name[EBOOK_NAME_MAX + 1];
};

// An open font; a pointer to the slot is the font handle.
struct font_slot {
    fontdrv_slot* driver;  // null while free
    void* handle;
    uint8_t* widths;  // 65536 entries, 255 = not measured
    uint8_t style;
    uint8_t size;
};

constexpr int32_t FONTDRV_SLOTS = 8;
constexpr int32_t FONT_OPEN_MAX = 8;

int32_t fontdrv_init(void);
int32_t fontdrv_register(const fontdrv_ops* ops, const char* name);
int32_t fontdrv_unregister(const char* name);
// The driver is chosen by the path's extension.
font_slot* font_open(const char* path, int32_t size);
int32_t font_close(font_slot* font);
int32_t font_control(font_slot* font, int32_t a, int32_t b);
int32_t font_set_style(font_slot* font, int32_t value);
int32_t font_get_style(font_slot* font);
int32_t font_set_size(font_slot* font, int32_t pixels);
int32_t font_get_size(font_slot* font);
int32_t font_render_glyph(font_slot* font, char16_t character, glyph_info* glyph);
int32_t font_render_glyph_at(font_slot* font, char16_t character, int32_t size, glyph_info* glyph);
int32_t font_char_width(font_slot* font, char16_t character);

struct glyph_cell {
    char16_t character;  // 0xFFFF while empty
    glyph_info glyph;    // its bitmap points at `pixels`
    font_slot* font;
    int32_t size;
    int32_t style;
    uint8_t* pixels;  // side * side bytes of the pool
};

// Bitmaps of recently rendered glyphs in square cells, replaced round robin. A lookup hit and
// a reservation return with the busy flag held: the caller copies or renders, then unlocks.
struct glyph_cache {
    int32_t cells;
    int32_t side;
    int32_t busy;  // taken with an atomic test-and-set
    int32_t next;
    glyph_cell* cell;
    uint8_t* pool;
    glyph_cell** index;  // 65536 entries by character
};

constexpr int32_t GLYPH_CACHE_POOL = 3145728;
constexpr int32_t GLYPH_CACHE_SIDE = 40;

int32_t glyph_cache_init(void);
int32_t glyph_cache_done(void);
glyph_cache* glyph_cache_shared(void);  // the cache glyph_cache_init made, or null
glyph_cache* glyph_cache_create(int32_t pool_bytes, int32_t side);
void glyph_cache_free(glyph_cache* cache);
void glyph_cache_reset(glyph_cache* cache);
void glyph_cache_lock(glyph_cache* cache);
void glyph_cache_unlock(glyph_cache* cache);
glyph_info* glyph_cache_lookup(glyph_cache* cache, font_slot* font, char16_t character,
                               int32_t size, int32_t style);
glyph_info* glyph_cache_reserve(glyph_cache* cache, font_slot* font, char16_t character,
                                int32_t size, int32_t style);
int32_t glyph_cache_insert(glyph_cache* cache, font_slot* font, const glyph_info* glyph,
                           char16_t character, int32_t size, int32_t style);

// The "TTF" driver over FreeType; the face is read through the file layer.
int32_t ttf_register(void);
extern const fontdrv_ops ttf_ops;

// The driver's FreeType holder: one library and one face (face 0 of the file).
struct ft_holder;
// Null (and one line printed) when the library or the face cannot be made.
ft_holder* ft_face_open(const char* path);
void ft_face_close(ft_holder* holder);
// Renders one character at a pixel size: its metrics always, and when `copy` is set and both
// bitmaps exist, at most `capacity` bytes of its coverage, rows of exactly `width` bytes.
void ft_render_char(ft_holder* holder, char16_t character, int32_t pixel_size, uint8_t* bitmap,
                    int32_t capacity, glyph_info* metrics, bool copy);
// The same glyph's metrics, nothing copied.
void ft_render_char_metrics(ft_holder* holder, char16_t character, int32_t pixel_size,
                            glyph_info* metrics);
// The face's family name as FreeType reports it (null when the face has none, or for null).
const char* ft_face_family(const ft_holder* holder);

// ---------------------------------------------------------------------------------------------
// Bookmark store: a file of 256-byte records, one shared reference-counted instance.

constexpr int32_t BMK_RECORD = 256;

struct bmk_head {
    int32_t id;  // -1 for a deleted record
    int32_t word;
    char name[32];
};
static_assert(sizeof(bmk_head) == 40);

struct bmk_store {
    int32_t refs;
    vfile* file;
    int32_t current;
    int32_t count;
    int32_t max;
};

void bmk_init(void);
bmk_store* bmk_open(const char* path);
int32_t bmk_close(bmk_store* store);
int32_t bmk_read(bmk_store* store, void* buffer, int32_t n);
int32_t bmk_write(bmk_store* store, const void* buffer, int32_t n);
// whence 0, 1, 2: records from the start, the current one, the end; 10 find by id (n);
// 11 find by name (`name`).
int32_t bmk_seek(bmk_store* store, intptr_t n, int32_t whence);
int32_t bmk_tell(bmk_store* store);
int32_t bmk_find(bmk_store* store, intptr_t key, int32_t high, bmk_head* heads, int32_t unused);
int32_t bmk_set_max(bmk_store* store, int32_t value);
int32_t bmk_get_max(bmk_store* store);
int32_t bmk_delete(bmk_store* store, int32_t n);

// ---------------------------------------------------------------------------------------------
// Document drivers.

// One laid-out line as handed to the client.
struct doc_line {
    int32_t tag;           // always 1000
    int32_t offset;        // text offset of the first byte, after any byte-order mark
    int32_t count;         // characters
    int32_t bytes;         // bytes of the file the line covers, its line end included
    const char16_t* text;  // valid until the engine reuses the line's ring entry
    doc_line* next;        // always null
};

struct doc_line_list {
    int32_t capacity;
    doc_line* lines;
};

struct docdrv_ops {
    void* (*open)(const char* path, const char* mode, const char* font_path, int32_t font_size);
    int32_t (*close)(void* doc);
    int32_t (*get_lines)(void* doc, doc_line_list* list, int32_t max);
    int32_t (*seek)(void* doc, int32_t count, int32_t whence);
    int32_t (*tell)(void* doc);
    int32_t (*control)(void* doc, int32_t a, int32_t b);
    int32_t (*set_font)(void* doc, const char* path, int32_t size);
    int32_t (*set_font_style)(void* doc, int32_t value);
    int32_t (*get_font_style)(void* doc);
    int32_t (*set_text_size)(void* doc, int32_t value);
    int32_t (*get_text_size)(void* doc);
    int32_t (*glyph_metrics)(void* doc, char16_t character, glyph_info* glyph);
    int32_t (*set_param)(void* doc, int16_t value);
    int32_t (*get_param)(void* doc);
    int32_t (*set_line_width)(void* doc, int16_t width);
    int32_t (*get_text_length)(void* doc);
    int32_t (*set_codec)(void* doc, int32_t index);
    int32_t (*get_codec)(void* doc);
    int32_t (*bmk_read)(void* doc, void* buffer, int32_t n);
    int32_t (*bmk_write)(void* doc, const void* buffer, int32_t n);
    int32_t (*bmk_seek)(void* doc, intptr_t n, int32_t whence);
    int32_t (*bmk_tell)(void* doc);
    int32_t (*bmk_delete)(void* doc, int32_t n);
    int32_t (*bmk_find)(void* doc, intptr_t key, int32_t high, bmk_head* heads, int32_t unused);
    int32_t (*bmk_set_max)(void* doc, int32_t value);
    int32_t (*bmk_get_max)(void* doc);
};

// A registry slot; a pointer to it is the handle of the document open with that driver.
struct docdrv_slot {
    docdrv_ops ops;
    char name[EBOOK_NAME_MAX + 1];
    void* doc;
};

constexpr int32_t DOCDRV_SLOTS = 16;

// Seek origins of documents.
enum : int32_t {
    DOC_SEEK_LINES = 0,       // lines from the start
    DOC_SEEK_LINES_CUR = 1,   // lines from the current line
    DOC_SEEK_LINES_END = 2,   // lines back from the end (count 0 or below)
    DOC_SEEK_BYTES = 10,      // byte position
    DOC_SEEK_PER_10000 = 11,  // ten-thousandths of the text
};

int32_t docdrv_init(void);
int32_t docdrv_register(const docdrv_ops* ops, const char* name);
int32_t docdrv_unregister(const char* name);
// The driver is chosen by the path's extension; one document per driver slot.
docdrv_slot* docdrv_open(const char* path, const char* mode, const char* font_path,
                         int32_t font_size);
// Closes the document and empties the slot: the next open needs docdrv_init first.
int32_t docdrv_close(docdrv_slot* slot);
int32_t docdrv_get_lines(docdrv_slot* slot, doc_line_list* list, int32_t max);
int32_t docdrv_seek(docdrv_slot* slot, int32_t count, int32_t whence);
int32_t docdrv_tell(docdrv_slot* slot);
int32_t docdrv_control(docdrv_slot* slot, int32_t a, int32_t b);
int32_t docdrv_set_font(docdrv_slot* slot, const char* path, int32_t size);
int32_t docdrv_set_font_style(docdrv_slot* slot, int32_t value);
int32_t docdrv_get_font_style(docdrv_slot* slot);
int32_t docdrv_set_text_size(docdrv_slot* slot, int32_t value);
int32_t docdrv_get_text_size(docdrv_slot* slot);
int32_t docdrv_glyph_metrics(docdrv_slot* slot, char16_t character, glyph_info* glyph);
int32_t docdrv_set_param(docdrv_slot* slot, int16_t value);
int32_t docdrv_get_param(docdrv_slot* slot);
int32_t docdrv_set_line_width(docdrv_slot* slot, int16_t width);
int32_t docdrv_get_text_length(docdrv_slot* slot);
int32_t docdrv_set_codec(docdrv_slot* slot, int32_t index);
int32_t docdrv_get_codec(docdrv_slot* slot);
int32_t docdrv_bmk_read(docdrv_slot* slot, void* buffer, int32_t n);
int32_t docdrv_bmk_write(docdrv_slot* slot, const void* buffer, int32_t n);
int32_t docdrv_bmk_seek(docdrv_slot* slot, intptr_t n, int32_t whence);
int32_t docdrv_bmk_tell(docdrv_slot* slot);
int32_t docdrv_bmk_delete(docdrv_slot* slot, int32_t n);
int32_t docdrv_bmk_find(docdrv_slot* slot, intptr_t key, int32_t high, bmk_head* heads,
                        int32_t unused);
int32_t docdrv_bmk_set_max(docdrv_slot* slot, int32_t value);
int32_t docdrv_bmk_get_max(docdrv_slot* slot);

// ---------------------------------------------------------------------------------------------
// The "TXT" driver.

// Decoder indexes of the text engine.
enum : int32_t {
    TXT_CODEC_GBK = 13,
    TXT_CODEC_UTF16LE = 17,
    TXT_CODEC_UTF16BE = 18,
    TXT_CODEC_UTF8 = 19,
    TXT_CODEC_COUNT = 20,
};

int32_t txt_register(void);
extern const docdrv_ops txt_ops;
// The decoder name of an index 0..19, or null.
const char* txt_codec_name(int32_t index);
// 1 when the bytes are not UTF-8 as the detection reads it (four-byte sequences count as
// invalid; a sequence cut by the end of the window is valid), else 0.
int32_t txt_utf8_check(const uint8_t* bytes, int32_t n);
// The byte-order-mark length of the open document (0, 2 or 3).
int32_t txt_mark_length(void);

// The width in pixels of one character as the reader shows it: GUI font 0 at the e-book font
// size setting; 0 when there is no font.
int32_t book_char_width(const char16_t* character);
// Replaces the measurement the engine uses (null: book_char_width again). Tests and benchmarks
// measure with a fixed table instead of a real font.
using book_width_fn = int32_t (*)(const char16_t* character);
void txt_set_width_measure(book_width_fn measure);
