// Two media element modules of the same make as "file_stdio" that nothing hands to the engine:
// "Dumper", a filter ("ES Dumper") that copies the audio passing through it into the host files
// "DUMP.ES" and "DUMP.PCM" of the working folder, and "waveout", a sink ("Waveout") that takes
// buffers and only waits for their playing time. They are kept for looking into an element
// pipeline by hand; the player's own playback does not use them.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "audio/audio.h"

namespace {

// Codes of the data path beside the byte reads of a source.
enum : int32_t {
    kClose = 513,
    kStart = 514,
    kStop = 515,
    kPause = 516,
    kState = 526,
    kBuffer = 1024,          // a buffer of audio bytes: value points to them, size counts them
    kEnd = 1032,
    kCallBack = 1033,        // value: a routine (pin, size) run before the request goes on
    kFormat = 1034,          // value: where to write the format record
    kNewFormat = 1036,       // value: the new format record
};

constexpr int32_t kInputFormatAnswer = 10;
constexpr int32_t kNotReady = -14;

// Both modules put their input at index 0. Index 1 is an output only in the dumper, as waveout
// declares a single pin.
qn_media_pin* input_pin(qn_media_element* e) { return &e->cls.pins[0]; }
qn_media_pin* output_pin(qn_media_element* e) { return &e->cls.pins[1]; }

// Calls the receiving pin's routine with that pin as its argument, so the receiver can find its
// own element through owner. An unconnected side answers SAE_NO_SOURCE.
int32_t pass(qn_media_pin* to, int32_t code, intptr_t value, int32_t size) {
    if (!to || !to->data) return SAE_NO_SOURCE;
    return to->data(to, code, value, size);
}

// ---- "Dumper" ---------------------------------------------------------------------------

struct dumper_element {
    // First member, because dumper_of casts the pin's owner straight to this struct.
    qn_media_element base;
    qn_media_format_record format;
    // One handle serves both dumps: at a given moment it is DUMP.ES, DUMP.PCM or null.
    std::FILE* file;
};

std::atomic<int32_t> g_dumper_live{0};

dumper_element* dumper_of(qn_media_pin* pin) {
    return pin ? reinterpret_cast<dumper_element*>(pin->owner) : nullptr;
}

void close_dump(dumper_element* d) {
    if (d->file) std::fclose(d->file);
    // Clearing the handle allows a second close and tells the next buffer to open a file again.
    d->file = nullptr;
}

int32_t dumper_input_format(qn_media_pin*, intptr_t, int32_t) { return kInputFormatAnswer; }

// The output side's format: the upstream pin's, as plain PCM (type 1) with its channels, bits
// and rate; the stream dump starts anew.
int32_t dumper_output_format(qn_media_pin* pin, intptr_t, int32_t) {
    dumper_element* d = dumper_of(pin);
    if (!d) return SAE_FORMAT;
    qn_media_pin* upstream = input_pin(&d->base)->peer;
    qn_media_format_record theirs{};
    // The upstream pin fills the local record. If it is missing or refuses, the element's format
    // and any open dump stay as they were.
    if (!upstream || !upstream->data ||
        upstream->data(upstream, kFormat, reinterpret_cast<intptr_t>(&theirs), int32_t(sizeof theirs)) != 0)
        return SAE_FORMAT;
    // Starts zeroed, so any other field of the upstream record is dropped rather than copied.
    qn_media_format_record kept{};
    kept.type = 1;
    kept.channels = theirs.channels;
    kept.bits = theirs.bits;
    kept.rate = theirs.rate;
    d->format = kept;
    close_dump(d);
    // Buffers that follow land in DUMP.ES, because kBuffer opens a file only when none is open.
    // After a kNewFormat has closed it, the next buffer starts DUMP.PCM instead.
    d->file = std::fopen("DUMP.ES", "wb");
    return 0;
}

// The pull direction: requests arriving at the output pin go to the upstream peer, such as a read
// on its way to the source. Only the format is answered here, from the element's own record.
int32_t dumper_output_data(qn_media_pin* pin, int32_t code, intptr_t value, int32_t size) {
    dumper_element* d = dumper_of(pin);
    if (!d) return SAE_NO_SOURCE;
    if (code == kFormat) {
        if (value) std::memcpy(reinterpret_cast<void*>(value), &d->format, sizeof d->format);
        return 0;
    }
    return pass(input_pin(&d->base)->peer, code, value, size);
}

// The push direction: requests arriving at the input pin are looked at, then go on to the
// downstream peer, whose answer is returned.
int32_t dumper_input_data(qn_media_pin* pin, int32_t code, intptr_t value, int32_t size) {
    dumper_element* d = dumper_of(pin);
    if (!d) return SAE_NO_SOURCE;
    qn_media_pin* downstream = output_pin(&d->base)->peer;
    switch (code) {
    case kNewFormat:
        if (value) std::memcpy(&d->format, reinterpret_cast<const void*>(value), sizeof d->format);
        // Closing here makes the next buffer reopen DUMP.PCM with "wb", which truncates, so after
        // several format changes that file holds only the audio since the last one.
        close_dump(d);
        // Sends the element's own copy instead of the caller's record, so with a null value the
        // format already held is announced.
        return pass(downstream, kNewFormat, reinterpret_cast<intptr_t>(&d->format), int32_t(sizeof d->format));
    case kBuffer:
        // A failed open does not disturb playback: the buffer still goes downstream, and the next
        // one tries the open again.
        if (!d->file) d->file = std::fopen("DUMP.PCM", "wb");
        if (d->file && value && size > 0)
            std::fwrite(reinterpret_cast<const void*>(value), 1, size_t(size), d->file);
        return pass(downstream, code, value, size);
    case kCallBack: {
        auto routine = reinterpret_cast<int32_t (*)(qn_media_pin*, int32_t)>(value);
        if (routine) {
            const int32_t answer = routine(pin, size);
            // A nonzero answer from the routine ends the request here. On 0 it travels on, so the
            // next element can run the same routine with its own pin.
            if (answer != 0) return answer;
        }
        return pass(downstream, code, value, size);
    }
    default:
        return pass(downstream, code, value, size);
    }
}

qn_media_element* dumper_construct(qn_media_element* e) {
    auto* d = reinterpret_cast<dumper_element*>(e);
    // Sets only the fields behind base, which the engine has already filled in.
    d->format = {};
    d->file = nullptr;
    return e;
}

qn_media_element* dumper_destruct(qn_media_element* e) {
    close_dump(reinterpret_cast<dumper_element*>(e));
    return e;
}

int32_t dumper_run(qn_media_element*, int32_t, intptr_t, int32_t) { return 0; }

// The pin order must match input_pin and output_pin: index 0 takes data in, index 1 gives it out.
qn_media_element_class g_dumper_class = {
    .name = "ES Dumper",
    .kind = QN_ELEMENT_FILTER,
    .instance_size = sizeof(dumper_element),
    .live_count = &g_dumper_live,
    .construct = dumper_construct,
    .destruct = dumper_destruct,
    .run = dumper_run,
    .get_property = nullptr,
    .set_property = nullptr,
    .pin_count = 2,
    .pins = {{.direction = 0, .format = dumper_input_format, .data = dumper_input_data,
              .owner = nullptr, .peer = nullptr},
             {.direction = 1, .format = dumper_output_format, .data = dumper_output_data,
              .owner = nullptr, .peer = nullptr},
             {}},
    .reserved = 0,
};

qn_media_element_class* const g_dumper_classes[] = {&g_dumper_class, nullptr};

// ---- "waveout" --------------------------------------------------------------------------

struct waveout_element {
    qn_media_element base;
    int32_t rate;
    int32_t bits;
    int32_t channels;
    int64_t played;  // bytes taken so far
};

std::atomic<int32_t> g_waveout_live{0};

waveout_element* waveout_of(qn_media_pin* pin) {
    return pin ? reinterpret_cast<waveout_element*>(pin->owner) : nullptr;
}

int32_t waveout_data(qn_media_pin* pin, int32_t code, intptr_t value, int32_t size) {
    waveout_element* w = waveout_of(pin);
    if (!w) return SAE_NO_SOURCE;
    switch (code) {
    // Must come before the first buffer: the constructor leaves rate at 0, for which
    // qn_waveout_buffer_ms gives -1 and kBuffer answers SAE_FAIL.
    case kNewFormat: {
        const auto* f = reinterpret_cast<const qn_media_format_record*>(value);
        if (!f) return SAE_ARG;
        w->rate = int32_t(f->rate);
        w->bits = f->bits;
        w->channels = f->channels;
        return 0;
    }
    case kBuffer: {
        // Worked out before the buffer itself is checked, so a missing format gives SAE_FAIL even
        // for an empty buffer, while an empty buffer with a good format gives SAE_FORMAT.
        const int64_t ms = qn_waveout_buffer_ms(w->rate, w->bits, w->channels, size);
        if (ms < 0) return SAE_FAIL;
        if (!value || size <= 0) return SAE_FORMAT;
        // Sleeps on the calling thread, which holds the pipeline to roughly real time, as a device
        // taking the audio would. The answer is the full size, meaning all bytes were taken.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        w->played += size;
        return size;
    }
    case kEnd:
        return kNotReady;
    default:
        return 0;
    }
}

qn_media_element* waveout_construct(qn_media_element* e) {
    auto* w = reinterpret_cast<waveout_element*>(e);
    w->rate = w->bits = w->channels = 0;
    w->played = 0;
    return e;
}

qn_media_element* waveout_destruct(qn_media_element* e) { return e; }

int32_t waveout_run(qn_media_element* e, int32_t code, intptr_t value, int32_t) {
    if (!input_pin(e)->peer) return SAE_NO_SOURCE;
    switch (code) {
    case kState:
        // The state is reported as a 4-byte zero, whatever has been played.
        if (value) std::memset(reinterpret_cast<void*>(value), 0, 4);
        return 0;
    case kClose:
    case kStart:
    case kStop:
    case kPause:
    case QN_REQ_RUN_STEP:
        return 0;
    default:
        // Unknown run codes are refused, whereas waveout_data answers 0 to codes it does not know.
        return SAE_UNSUPPORTED;
    }
}

qn_media_element_class g_waveout_class = {
    .name = "Waveout",
    .kind = QN_ELEMENT_SINK,
    .instance_size = sizeof(waveout_element),
    .live_count = &g_waveout_live,
    .construct = waveout_construct,
    .destruct = waveout_destruct,
    .run = waveout_run,
    .get_property = nullptr,
    .set_property = nullptr,
    .pin_count = 1,
    .pins = {{.direction = 0, .format = nullptr, .data = waveout_data, .owner = nullptr,
              .peer = nullptr},
             {},
             {}},
    .reserved = 0,
};

qn_media_element_class* const g_waveout_classes[] = {&g_waveout_class, nullptr};

// The engine counts instances through live_count; the count restarts here, and dumper_done answers
// -1 while it is not zero.
int32_t dumper_init(void) {
    g_dumper_live.store(0);
    return 0;
}
int32_t dumper_done(void) { return g_dumper_live.load() != 0 ? -1 : 0; }
int32_t waveout_init(void) {
    g_waveout_live.store(0);
    return 0;
}
int32_t waveout_done(void) { return g_waveout_live.load() != 0 ? -1 : 0; }

}  // namespace

// Playing time of a buffer in whole milliseconds, or -1 when the format gives no usable byte rate.
int64_t qn_waveout_buffer_ms(int32_t rate, int32_t bits, int32_t channels, int32_t bytes) {
    if (rate <= 0 || channels <= 0) return -1;
    if (rate <= 384000) {
        // The divisions truncate: 44100 Hz, 16 bits, 2 channels gives 44 * 2 * 2 = 176 bytes per
        // millisecond, so 17600 bytes last 100 ms. A rate below 1000 or fewer than 8 bits gives 0,
        // hence the test before dividing.
        const int64_t per_ms = int64_t(rate / 1000) * (bits / 8) * channels;
        return per_ms > 0 ? int64_t(bytes) / per_ms : -1;
    }
    // DSD: one bit per sample.
    const int64_t per_ms = int64_t(rate / 1000) * channels;
    return per_ms > 0 ? int64_t(bytes) * 8 / per_ms : -1;
}

qn_media_module qn_dumper_module = {"Dumper", g_dumper_classes, dumper_init, dumper_done};
qn_media_module qn_waveout_module = {"waveout", g_waveout_classes, waveout_init, waveout_done};
