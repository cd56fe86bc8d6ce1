// The decoder registry (32 slots) and the twenty decoders. A decoder's handle is the address of
// its use counter, the first field of its record, which also names its table; every decoder
// reports the byte offset where each character starts, so the text engine can map laid-out
// lines back to file positions.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "ebook/codec_tables.h"
#include "ebook/ebook_private.h"

namespace {

using ebook::kSingleByte;

// A decoder's record; its address is the handle its open gives.
struct decoder {
    int32_t users;
    const char16_t* table;  // single-byte: 128 entries; double-byte: 128 x 256 cells
};

// The frame every convert shares: characters fit in half the output capacity.
struct output {
    codec_convert* request;
    int32_t capacity;
    int32_t count = 0;

    explicit output(codec_convert* r) : request(r), capacity(r->out_capacity >> 1) {}
    bool full() const { return count >= capacity; }
    void put(char16_t c, int32_t offset) {
        if (request->out) request->out[count] = c;
        if (request->out_offsets) request->out_offsets[count] = uint16_t(offset);
        ++count;
    }
    int32_t finish(int32_t consumed) {
        request->out_count = count;
        return consumed;
    }
};

int32_t convert_single(void* handle, codec_convert* r) {
    const char16_t* table = static_cast<decoder*>(handle)->table;
    output out(r);
    int32_t i = 0;
    for (; i < r->in_length && !out.full(); ++i) {
        const uint8_t b = r->in[i];
        out.put(b < 0x80 ? char16_t(b) : table[b - 0x80], i);
    }
    return out.finish(i);
}

int32_t convert_double(void* handle, codec_convert* r) {
    const char16_t* table = static_cast<decoder*>(handle)->table;
    output out(r);
    int32_t i = 0;
    while (i < r->in_length && !out.full()) {
        const uint8_t lead = r->in[i];
        if (lead < 0x80) {
            out.put(lead, i);
            i += 1;
            continue;
        }
        if (r->in_length - i < 2) break;  // a cut unit is read again with the next buffer
        out.put(table[(lead - 0x80) * 256 + r->in[i + 1]], i);
        i += 2;
    }
    return out.finish(i);
}

// UTF-16 in either byte order; the surrogates of a pair pass as two units.
template <bool kBigEndian>
int32_t convert_utf16(void*, codec_convert* r) {
    const int32_t bytes = std::min(r->in_length & ~1, r->out_capacity & ~1);
    output out(r);
    for (int32_t i = 0; i + 1 < bytes; i += 2) {
        const uint8_t a = r->in[i], b = r->in[i + 1];
        out.put(kBigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a), i);
    }
    return out.finish(bytes < 0 ? 0 : bytes);
}

// Sequence length by lead byte; continuation bytes and FE, FF stand alone.
int32_t utf8_length(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    if (lead < 0xFC) return 5;
    if (lead < 0xFE) return 6;
    return 1;
}

// Characters beyond the BMP keep their low 16 bits, as the book layout has always shown them.
int32_t convert_utf8(void*, codec_convert* r) {
    output out(r);
    int32_t i = 0;
    while (i < r->in_length && !out.full()) {
        const uint8_t lead = r->in[i];
        const int32_t n = utf8_length(lead);
        if (r->in_length - i < n) break;
        if (lead < 0x80 || n == 1) {
            out.put(lead < 0x80 ? char16_t(lead) : u'?', i);
            i += 1;
            continue;
        }
        uint32_t cp = lead & (0x7Fu >> n);
        for (int32_t k = 1; k < n; ++k) cp = cp << 6 | (r->in[i + k] & 0x3Fu);
        out.put(char16_t(cp & 0xFFFF), i);
        i += n;
    }
    return out.finish(i);
}

int32_t codec_close_op(void* handle) {
    auto* d = static_cast<decoder*>(handle);
    if (d && d->users > 0) --d->users;
    return 0;
}
int32_t codec_reset_op(void*, int32_t, int32_t) { return -1; }

// One row per decoder in registration order: its name, convert and table. The open operation
// must give the decoder's own record, so each row has an open of its own (see kOpens).
struct decoder_row {
    const char* name;
    int32_t (*convert)(void*, codec_convert*);
    const char16_t* table;
};

const decoder_row kRows[] = {
    {"WINDOWS874", convert_single, kSingleByte.windows874},
    {"WINDOWS1250", convert_single, kSingleByte.windows125x[0]},
    {"WINDOWS1251", convert_single, kSingleByte.windows125x[1]},
    {"WINDOWS1252", convert_single, kSingleByte.windows125x[2]},
    {"WINDOWS1253", convert_single, kSingleByte.windows125x[3]},
    {"WINDOWS1254", convert_single, kSingleByte.windows125x[4]},
    {"WINDOWS1255", convert_single, kSingleByte.windows125x[5]},
    {"WINDOWS1256", convert_single, kSingleByte.windows125x[6]},
    {"WINDOWS1257", convert_single, kSingleByte.windows125x[7]},
    {"WINDOWS1258", convert_single, kSingleByte.windows125x[8]},
    {"UTF-8", convert_utf8, nullptr},
    {"UTF-16", convert_utf16<false>, nullptr},
    {"UNICODEFFFE", convert_utf16<true>, nullptr},
    {"IBM437", convert_single, kSingleByte.ibm437},
    {"KOI8-R", convert_single, kSingleByte.koi8r},
    {"KOI8-U", convert_single, kSingleByte.koi8u},
    {"SHIFT_JIS", convert_double, ebook::kShiftJisTable},
    {"GBK", convert_double, ebook::kGbkTable},
    {"KS_C_-1987", convert_double, ebook::kKscTable},
    {"BIG5", convert_double, ebook::kBig5Table},
};
constexpr int kDecoders = sizeof kRows / sizeof kRows[0];
static_assert(kDecoders == 20);

decoder g_decoders[kDecoders];

template <int I>
void* open_decoder(const char*, const char*) {
    ++g_decoders[I].users;
    return &g_decoders[I];
}

template <int... I>
constexpr auto make_opens(std::integer_sequence<int, I...>) {
    return std::array<void* (*)(const char*, const char*), sizeof...(I)>{open_decoder<I>...};
}
constexpr auto kOpens = make_opens(std::make_integer_sequence<int, kDecoders>{});

codec_slot g_slots[CODEC_SLOTS];

}  // namespace

int32_t codec_init(void) {
    ebook::registry_clear(g_slots);
    for (int i = 0; i < kDecoders; ++i) {
        // Each decoder's register step: its counter back to 0, its operations under its name.
        g_decoders[i] = decoder{.users = 0, .table = kRows[i].table};
        const codec_ops ops = {
            .open = kOpens[i],
            .close = codec_close_op,
            .reset = codec_reset_op,
            .convert = kRows[i].convert,
        };
        codec_register(&ops, kRows[i].name);
    }
    return 0;
}

int32_t codec_register(const codec_ops* ops, const char* name) {
    return ebook::registry_add(g_slots, ops, name);
}

int32_t codec_unregister(const char* name) { return ebook::registry_remove(g_slots, name); }

codec_slot* codec_open(const char* name, const char* param) {
    codec_slot* slot = ebook::registry_find(g_slots, name);
    if (!slot) return nullptr;
    slot->handle = slot->ops.open ? slot->ops.open(name, param) : nullptr;
    return slot;
}

int32_t codec_close(codec_slot* slot) {
    if (!slot) return -1;
    if (slot->ops.close) slot->ops.close(slot->handle);
    *slot = codec_slot{};
    return 0;
}

int32_t codec_reset(codec_slot* slot, int32_t a, int32_t b) {
    if (!slot || !slot->ops.reset) return -1;
    return slot->ops.reset(slot->handle, a, b);
}

// A slot that is registered but not open (codec_init ran again while a document held it) has no
// handle and decodes nothing.
int32_t codec_decode(codec_slot* slot, codec_convert* request) {
    if (!slot || !request || !slot->ops.convert || !slot->handle) return 0;
    return slot->ops.convert(slot->handle, request);
}
