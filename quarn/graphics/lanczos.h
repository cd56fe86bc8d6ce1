// Streaming Lanczos-3 resampler in 16.16 fixed point. The caller pushes source rows from the top
// and every destination row is written as soon as the rows it needs have arrived, so only a small
// ring of horizontally scaled rows is held: a JPEG cover can be scaled while it is decoded.
//
//   create --> push_row x source height --> destroy
//                 |  horizontal pass into ring slot (row mod ring rows)
//                 '-> vertical pass: every destination row whose last source row has arrived
//
// The create operation carries the record's own name, so the record is written
// `struct mp_image_scaler` where a type is needed.
#pragma once

#include <cstdint>

// Fixed point: signed 32-bit values with 16 fraction bits (65536 = 1.0).
int32_t mp_fx_mul(int32_t a, int32_t b);  // (a * b) >> 16, 64-bit product
int32_t mp_fx_div(int32_t a, int32_t b);  // (a * 65536) / b, 0x7FFFFFFF for b = 0
// The three-lobe Lanczos weight of a 16.16 distance; 0 from 3.0 on.
int32_t mp_lanczos3(int32_t x);
// 65536 x sin(i tenths of a degree), i = 0 to 900.
extern const int32_t (&mp_sine_table)[901];

enum : int32_t {
    MP_SCALE_KIND_32 = 1,      // 32-bit words, bytes blue, green, red, alpha (alpha not read)
    MP_SCALE_KIND_RGB565 = 2,  // 16-bit RGB565 values
};

struct mp_contrib_entry {
    int32_t index;   // source column or row
    int32_t weight;  // 16.16
};

// The source pixels that make up one destination column or row.
struct mp_contrib_list {
    int32_t count;
    mp_contrib_entry* entries;
    int32_t sum;  // sum of the weights
};

struct mp_image_scaler {
    int32_t (*push_row)(struct mp_image_scaler* scaler, const void* row);
    int32_t (*destroy)(struct mp_image_scaler* scaler);
    mp_contrib_list* columns;  // one per destination column
    mp_contrib_list* rows;     // one per destination row
    void* ring;                // ring_rows x destination width scaled pixels
    int32_t kind;
    int32_t source_width;
    int32_t source_height;
    int32_t destination_width;
    int32_t destination_height;
    int32_t rows_received;
    int32_t next_row;
    int32_t ring_rows;
    uint8_t* destination;  // the first destination pixel
    int32_t extra;         // bytes skipped after each destination row
    void* vector_plan;     // the lists laid out for the vector passes; null: scalar passes only
};

// Creates a scaler from a source size to a destination size writing into `destination`, whose
// rows are destination width pixels plus `extra` bytes apart. Null when a size is not positive
// or an allocation fails (nothing stays allocated).
struct mp_image_scaler* mp_image_scaler(int32_t source_width, int32_t source_height,
                                        int32_t destination_width, int32_t destination_height,
                                        int32_t kind, void* destination, int32_t extra);
