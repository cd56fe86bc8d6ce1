// The Lanczos-3 resampler: fixed-point filter and sine table, the contribution lists computed
// once at creation, and the two passes run per pushed source row. Integer arithmetic only once
// created; geometry is carried in 64 bits so that large sizes cannot overflow, which leaves
// every figure of the 32-bit formulas unchanged for the sizes they can express.
#include "quarn/graphics/lanczos.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "quarn/graphics/simd.h"
#include "quarn/host/host.h"

namespace {

// The create operation shares the record's name, which hides the type inside this file.
using scaler = struct mp_image_scaler;

// sin(i tenths of a degree) by its Taylor series, evaluated by the compiler.
constexpr double sine_tenths(int i) {
    double x = i * (3.14159265358979323846 / 1800.0);
    double term = x, sum = x;
    for (int n = 1; n < 16; ++n) {
        term *= -x * x / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

struct sine_table {
    int32_t v[901];
};

constexpr sine_table make_sine_table() {
    sine_table t{};
    // The small bias keeps exact values (sin 30 = 0.5, sin 90 = 1) from truncating one low.
    for (int i = 0; i <= 900; ++i) t.v[i] = static_cast<int32_t>(65536.0 * sine_tenths(i) + 1e-6);
    return t;
}

constexpr sine_table kSine = make_sine_table();
static_assert(kSine.v[0] == 0 && kSine.v[300] == 32768 && kSine.v[900] == 65536);

constexpr int32_t kPi = 205887;  // pi in 16.16
constexpr int32_t kThree = 0x30000;

int64_t fx_div64(int64_t a, int64_t b) { return b == 0 ? 0x7FFFFFFF : (a * 65536) / b; }
int64_t fx_mul64(int64_t a, int64_t b) { return (a * b) >> 16; }
int32_t to_i32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// sin(pi x) / (pi x) for x >= 0 in 16.16, the angle looked up in tenths of a degree.
int32_t sinc(int32_t x) {
    if (x == 0) return 65536;
    int64_t idx = (int64_t{x} * 1800) >> 16;
    if (idx < 0 || idx > 3599) idx %= 3600;
    int32_t s;
    if (idx <= 900) {
        s = kSine.v[idx];
    } else if (idx <= 1800) {
        s = kSine.v[1800 - idx];
    } else if (idx <= 2700) {
        s = -kSine.v[idx - 1800];
    } else {
        s = -kSine.v[3600 - idx];
    }
    return mp_fx_div(s, mp_fx_mul(x, kPi));
}

int32_t bytes_per_pixel(int32_t kind) { return kind == MP_SCALE_KIND_RGB565 ? 2 : 4; }

void free_lists(mp_contrib_list* lists, int32_t count) {
    if (lists == nullptr) return;
    for (int32_t i = 0; i < count; ++i) qn_free(lists[i].entries);
    qn_free(lists);
}

// One list per destination index; *widest gets the longest source range walked. False when
// memory runs out (the lists made so far stay in `lists` for the caller to free).
bool build_lists(mp_contrib_list* lists, int32_t dst_size, int32_t src_size, int32_t* widest) {
    int64_t f = fx_div64(dst_size, src_size);
    bool enlarging = f > 0xFFFF;
    int64_t radius = enlarging ? kThree : fx_div64(kThree, f);
    for (int32_t i = 0; i < dst_size; ++i) {
        int64_t c = fx_div64(int64_t{i} * 65536 + 0x8000, f);
        int64_t first = (c - radius) >> 16, last = (c + radius) >> 16;
        *widest = std::max<int32_t>(*widest, to_i32(last - first + 1));
        mp_contrib_list* list = &lists[i];
        list->entries = static_cast<mp_contrib_entry*>(
            qn_malloc(static_cast<size_t>(last - first + 1) * sizeof(mp_contrib_entry)));
        if (list->entries == nullptr) return false;
        for (int64_t j = first; j <= last; ++j) {
            int64_t distance = c - j * 65536 - 0x8000;
            int32_t w = mp_lanczos3(to_i32(enlarging ? distance : fx_mul64(distance, f)));
            // Indices outside the image are dropped, not clamped: edge pixels are normalised
            // by the smaller sum instead.
            if (w == 0 || j < 0 || j >= src_size) continue;
            list->entries[list->count++] = {static_cast<int32_t>(j), w};
            list->sum += w;
        }
    }
    return true;
}

struct channels {
    int64_t r, g, b;
};

channels unpack(int32_t kind, uint32_t v) {
    if (kind == MP_SCALE_KIND_RGB565) return {v >> 11, (v >> 5) & 0x3F, v & 0x1F};
    return {(v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF};
}

uint32_t normalise(int64_t sum, int64_t weights, int64_t top) {
    return static_cast<uint32_t>(std::clamp<int64_t>(fx_div64(sum, weights) >> 16, 0, top));
}

uint32_t pack(int32_t kind, const channels& sum, int64_t weights) {
    if (kind == MP_SCALE_KIND_RGB565) {
        return (normalise(sum.r, weights, 31) << 11) | (normalise(sum.g, weights, 63) << 5) |
               normalise(sum.b, weights, 31);
    }
    return (normalise(sum.r, weights, 255) << 16) | (normalise(sum.g, weights, 255) << 8) |
           normalise(sum.b, weights, 255);
}

uint32_t load(int32_t kind, const void* base, int64_t index) {
    if (kind == MP_SCALE_KIND_RGB565) return static_cast<const uint16_t*>(base)[index];
    return static_cast<const uint32_t*>(base)[index];
}

void store(int32_t kind, void* base, int64_t index, uint32_t v) {
    if (kind == MP_SCALE_KIND_RGB565) {
        static_cast<uint16_t*>(base)[index] = static_cast<uint16_t>(v);
    } else {
        static_cast<uint32_t*>(base)[index] = v;
    }
}

// Below this weight sum a list is treated as empty and the nearest pixel is taken instead.
constexpr int32_t kMinSum = 66;

// The contribution lists laid out for the vector kernels: per column a fixed number of
// consecutive source pixels with their weights (zeros where the list has none), and room for
// the ring rows and weights of one destination row. A pass whose lists could overflow the
// kernels' 32-bit lanes (reductions of about a hundred times and more) keeps the scalar loop.
struct vector_plan {
    qn_scale_columns_plan columns;
    bool columns_fit;
    bool rows_fit;
    int32_t* start;
    int32_t* weights;
    double* recip;
    const void** row_ptrs;  // ring_rows entries
    int32_t* row_weights;   // ring_rows entries
};

void free_plan(vector_plan* p) {
    if (p == nullptr) return;
    qn_free(p->start);
    qn_free(p->weights);
    qn_free(p->recip);
    qn_free(p->row_ptrs);
    qn_free(p->row_weights);
    qn_free(p);
}

int32_t channel_top(int32_t kind) { return kind == MP_SCALE_KIND_RGB565 ? 63 : 255; }

bool lists_fit(const mp_contrib_list* lists, int32_t count, int32_t top) {
    for (int32_t i = 0; i < count; ++i) {
        int64_t magnitude = 0;
        for (int32_t k = 0; k < lists[i].count; ++k) {
            magnitude += std::abs(int64_t{lists[i].entries[k].weight});
        }
        if (magnitude * top > kQnSimdLaneLimit) return false;
    }
    return true;
}

template <typename T>
T* alloc_zeroed(int64_t count) {
    size_t bytes = static_cast<size_t>(std::max<int64_t>(count, 1)) * sizeof(T);
    void* p = qn_malloc(bytes);
    if (p != nullptr) std::memset(p, 0, bytes);
    return static_cast<T*>(p);
}

// Lays the column lists out with `taps` weights each, every window inside the source row.
bool lay_out_columns(const scaler* s, vector_plan* p) {
    int32_t taps = 1;
    for (int32_t x = 0; x < s->destination_width; ++x) {
        const mp_contrib_list& list = s->columns[x];
        if (list.sum < kMinSum || list.count == 0) continue;
        taps = std::max(taps, list.entries[list.count - 1].index - list.entries[0].index + 1);
    }
    // An even count lets the widest kernels take two taps per step; the extra weight is zero.
    if (taps % 2 != 0 && taps < s->source_width) ++taps;
    int32_t dw = s->destination_width;
    p->start = alloc_zeroed<int32_t>(dw);
    p->weights = alloc_zeroed<int32_t>(int64_t{dw} * taps);
    p->recip = alloc_zeroed<double>(dw);
    if (p->start == nullptr || p->weights == nullptr || p->recip == nullptr) return false;
    for (int32_t x = 0; x < dw; ++x) {
        const mp_contrib_list& list = s->columns[x];
        if (list.sum < kMinSum) {
            p->start[x] = static_cast<int32_t>(int64_t{x} * s->source_width / dw);
            continue;  // recip 0: the nearest pixel
        }
        int32_t start = std::min(list.entries[0].index, s->source_width - taps);
        p->start[x] = start;
        for (int32_t k = 0; k < list.count; ++k) {
            p->weights[int64_t{x} * taps + list.entries[k].index - start] = list.entries[k].weight;
        }
        p->recip[x] = 1.0 / list.sum;
    }
    p->columns = {s->kind, dw, taps, p->start, p->weights, p->recip};
    return true;
}

vector_plan* make_plan(const scaler* s) {
    const qn_simd_ops* ops = qn_simd();
    if (ops->scale_columns == nullptr || ops->scale_rows == nullptr) return nullptr;
    auto* p = alloc_zeroed<vector_plan>(1);
    if (p == nullptr) return nullptr;
    int32_t top = channel_top(s->kind);
    p->columns_fit = lists_fit(s->columns, s->destination_width, top);
    p->rows_fit = lists_fit(s->rows, s->destination_height, top);
    p->row_ptrs = alloc_zeroed<const void*>(s->ring_rows);
    p->row_weights = alloc_zeroed<int32_t>(s->ring_rows);
    bool ok = p->row_ptrs != nullptr && p->row_weights != nullptr;
    if (ok && p->columns_fit) ok = lay_out_columns(s, p);
    if (!ok) {
        free_plan(p);
        return nullptr;
    }
    return p;
}

void horizontal_pass(scaler* s, const void* row, int32_t slot) {
    int64_t dw = s->destination_width;
    auto* plan = static_cast<const vector_plan*>(s->vector_plan);
    auto vector_columns = qn_simd()->scale_columns;
    if (plan != nullptr && plan->columns_fit && vector_columns != nullptr) {
        auto* ring = static_cast<uint8_t*>(s->ring);
        vector_columns(&plan->columns, row, ring + slot * dw * bytes_per_pixel(s->kind));
        return;
    }
    for (int64_t x = 0; x < dw; ++x) {
        const mp_contrib_list& list = s->columns[x];
        uint32_t out;
        if (list.sum < kMinSum) {
            out = load(s->kind, row, x * s->source_width / dw);
        } else {
            channels sum{0, 0, 0};
            for (int32_t k = 0; k < list.count; ++k) {
                channels c = unpack(s->kind, load(s->kind, row, list.entries[k].index));
                int64_t w = list.entries[k].weight;
                sum.r += w * c.r, sum.g += w * c.g, sum.b += w * c.b;
            }
            out = pack(s->kind, sum, list.sum);
        }
        store(s->kind, s->ring, slot * dw + x, out);
    }
}

// Writes destination row r from the ring once source row n has arrived.
void vertical_pass(scaler* s, int32_t r, int32_t n) {
    int64_t dw = s->destination_width;
    int32_t bpp = bytes_per_pixel(s->kind);
    void* out = s->destination + int64_t{r} * (dw * bpp + s->extra);
    const mp_contrib_list& list = s->rows[r];
    auto* plan = static_cast<const vector_plan*>(s->vector_plan);
    auto vector_rows = qn_simd()->scale_rows;
    if (plan != nullptr && plan->rows_fit && vector_rows != nullptr && list.sum >= kMinSum) {
        for (int32_t k = 0; k < list.count; ++k) {
            int64_t slot = list.entries[k].index % s->ring_rows;
            plan->row_ptrs[k] = static_cast<const uint8_t*>(s->ring) + slot * dw * bpp;
            plan->row_weights[k] = list.entries[k].weight;
        }
        vector_rows(s->kind, plan->row_ptrs, plan->row_weights, list.count, 1.0 / list.sum, out,
                    dw);
        return;
    }
    int32_t fallback_slot = 0;
    if (list.sum < kMinSum) {
        int64_t near = int64_t{r} * s->source_height / s->destination_height;
        fallback_slot = static_cast<int32_t>(
            std::clamp<int64_t>(near, std::max(0, n - s->ring_rows + 1), n) % s->ring_rows);
    }
    for (int64_t x = 0; x < dw; ++x) {
        uint32_t v;
        if (list.sum < kMinSum) {
            v = load(s->kind, s->ring, fallback_slot * dw + x);
        } else {
            channels sum{0, 0, 0};
            // Consecutive source rows sit in consecutive ring slots; each entry's own row picks
            // its slot.
            for (int32_t k = list.count - 1; k >= 0; --k) {
                int64_t slot = list.entries[k].index % s->ring_rows;
                channels c = unpack(s->kind, load(s->kind, s->ring, slot * dw + x));
                int64_t w = list.entries[k].weight;
                sum.r += w * c.r, sum.g += w * c.g, sum.b += w * c.b;
            }
            v = pack(s->kind, sum, list.sum);
        }
        if (s->kind == MP_SCALE_KIND_32) v = (v & 0x00FFFFFFu) | 0xFF000000u;
        store(s->kind, out, x, v);
    }
}

// The source row whose arrival completes destination row r.
int64_t row_ready_at(const scaler* s, int32_t r) {
    const mp_contrib_list& list = s->rows[r];
    if (list.count > 0) return list.entries[list.count - 1].index;
    return int64_t{r} * s->source_height / s->destination_height;
}

int32_t push_row(scaler* s, const void* row) {
    if (s == nullptr || row == nullptr) return 0;
    if (s->next_row >= s->destination_height) return 0;
    if (s->kind != MP_SCALE_KIND_32 && s->kind != MP_SCALE_KIND_RGB565) return 0;
    int32_t n = s->rows_received;
    horizontal_pass(s, row, n % s->ring_rows);
    while (s->next_row < s->destination_height && row_ready_at(s, s->next_row) <= n) {
        vertical_pass(s, s->next_row, n);
        ++s->next_row;
    }
    ++s->rows_received;
    return 0;
}

int32_t destroy(scaler* s) {
    if (s == nullptr) return 0;
    free_lists(s->columns, s->destination_width);
    free_lists(s->rows, s->destination_height);
    free_plan(static_cast<vector_plan*>(s->vector_plan));
    qn_free(s->ring);
    qn_free(s);
    return 0;
}

mp_contrib_list* new_lists(int32_t count) {
    auto* lists = static_cast<mp_contrib_list*>(qn_malloc(sizeof(mp_contrib_list) * count));
    if (lists != nullptr) std::memset(lists, 0, sizeof(mp_contrib_list) * count);
    return lists;
}

}  // namespace

const int32_t (&mp_sine_table)[901] = kSine.v;

int32_t mp_fx_mul(int32_t a, int32_t b) { return static_cast<int32_t>(fx_mul64(a, b)); }

int32_t mp_fx_div(int32_t a, int32_t b) { return static_cast<int32_t>(fx_div64(a, b)); }

int32_t mp_lanczos3(int32_t x) {
    int64_t ax = x < 0 ? -int64_t{x} : x;
    if (ax > 0x2FFFF) return 0;
    int32_t a = static_cast<int32_t>(ax);
    return mp_fx_mul(sinc(a), sinc(mp_fx_div(a, kThree)));
}

struct mp_image_scaler* mp_image_scaler(int32_t source_width, int32_t source_height,
                                        int32_t destination_width, int32_t destination_height,
                                        int32_t kind, void* destination, int32_t extra) {
    if (source_width <= 0 || source_height <= 0 || destination_width <= 0 ||
        destination_height <= 0 || destination == nullptr || extra < 0) {
        return nullptr;
    }
    auto* s = static_cast<scaler*>(qn_malloc(sizeof(scaler)));
    if (s == nullptr) return nullptr;
    std::memset(s, 0, sizeof(*s));
    s->push_row = push_row;
    s->destroy = destroy;
    s->kind = kind;
    s->source_width = source_width;
    s->source_height = source_height;
    s->destination_width = destination_width;
    s->destination_height = destination_height;
    s->destination = static_cast<uint8_t*>(destination);
    s->extra = extra;
    s->columns = new_lists(destination_width);
    s->rows = new_lists(destination_height);
    int32_t column_range = 0;
    bool ok = s->columns != nullptr && s->rows != nullptr &&
              build_lists(s->columns, destination_width, source_width, &column_range) &&
              build_lists(s->rows, destination_height, source_height, &s->ring_rows);
    if (ok) {
        s->ring = qn_malloc(static_cast<size_t>(s->ring_rows) * destination_width *
                            bytes_per_pixel(kind));
        ok = s->ring != nullptr;
    }
    // Without a plan (no vector target, or memory short) the scalar passes do the same work.
    if (ok && (kind == MP_SCALE_KIND_32 || kind == MP_SCALE_KIND_RGB565)) {
        s->vector_plan = make_plan(s);
    }
    if (!ok) {
        destroy(s);
        return nullptr;
    }
    return s;
}
