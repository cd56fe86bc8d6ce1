// The "file" source element (module "file_stdio") that the engine reads local files through:
// device paths ("a:\music\x.flac") open through the file layer, so the engine reads what the
// player's drives hold. Sizes, seeks and tells are 64-bit throughout, so files of 2 GiB and
// more play whole. The element holds no lock: one pipeline uses one instance at a time.
#include <atomic>
#include <cstring>

#include "audio/audio.h"
#include "quarn/fs/fs.h"

namespace {

struct file_element {
    // Must stay the first member: self_of casts between the engine's element pointer and this
    // struct, and instance_size tells the engine how large the whole is.
    qn_media_element base;  // the copy of the class record the engine made
    qf_file* file;
    int64_t size;
    int32_t abort;
    const char16_t* source;  // the engine's own pointer, kept as given
};

std::atomic<int32_t> g_live{0};  // live instances; kept by the engine

file_element* self_of(qn_media_element* element) { return reinterpret_cast<file_element*>(element); }

qn_media_pin* output_pin(qn_media_element* element) { return &element->cls.pins[0]; }

// A 64-bit value: the word itself, or, when size is more than 4, the number it points to.
int64_t offset_of(intptr_t value, int32_t size) {
    // A size of 4 with value -100 means the offset -100 itself; a size of 8 means value is the
    // address of an int64_t, and a null address counts as offset 0.
    if (size <= 4) return value;
    const auto* p = reinterpret_cast<const int64_t*>(value);
    return p ? *p : 0;
}

// Unlike in offset_of, value is an address here whatever the size, which only picks a 4-byte or
// 8-byte write. A number above 2147483647 needs a size above 4 to arrive whole.
void write_number(intptr_t value, int32_t size, int64_t number) {
    if (!value) return;
    if (size > 4) {
        std::memcpy(reinterpret_cast<void*>(value), &number, 8);
    } else {
        int32_t word = int32_t(number);
        std::memcpy(reinterpret_cast<void*>(value), &word, 4);
    }
}

int32_t file_data(qn_media_pin* pin, int32_t code, intptr_t value, int32_t size) {
    file_element* self = self_of(pin->owner);
    // Tested before the file check, so an abort is noted even with nothing open. The flag stays
    // set until file_run consumes it.
    if (self && code == QN_REQ_ABORT) {
        self->abort = 1;
        return 0;
    }
    // With nothing open the element looks like an exhausted source: end of file is 1, a read gives
    // 0 bytes, and tell or size leave the caller's number unwritten.
    if (!self || !self->file) return code == QN_REQ_EOF ? 1 : 0;
    qf_file* file = self->file;
    switch (code) {
    case QN_REQ_READ:
        return size > 0 ? qfread(reinterpret_cast<void*>(value), 1, size, file) : 0;
    case QN_REQ_PEEK: {
        int32_t n = size > 0 ? qfread(reinterpret_cast<void*>(value), 1, size, file) : 0;
        // Steps back by the bytes actually read, not by the size asked for: a peek of 4096 with
        // 100 bytes left returns 100 and moves back 100.
        if (n > 0) qfseek64(file, -int64_t(n), SEEK_CUR);
        return n;
    }
    case QN_REQ_SEEK_SET:
    case QN_REQ_SEEK_CUR:
    case QN_REQ_SEEK_END: {
        static const int32_t kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        // Indexing by the code's distance from QN_REQ_SEEK_SET relies on the three seek codes
        // being consecutive in the order set, current, end.
        qfseek64(file, offset_of(value, size), kOrigins[code - QN_REQ_SEEK_SET]);
        return 0;
    }
    case QN_REQ_TELL:
        write_number(value, size, qftelli64(file));
        return 0;
    case QN_REQ_SIZE:
        // Answers from the length measured when the source was opened; the file is not asked
        // again.
        write_number(value, size, self->size);
        return 0;
    case QN_REQ_EOF:
        return qfeof(file);
    default:
        return 0;
    }
}

qn_media_element* file_construct(qn_media_element* element) {
    file_element* self = self_of(element);
    self->file = nullptr;
    self->size = 0;
    self->abort = 0;
    self->source = nullptr;
    return element;
}

qn_media_element* file_destruct(qn_media_element* element) {
    file_element* self = self_of(element);
    if (self->file) qfclose(self->file);
    self->file = nullptr;
    return element;
}

int32_t file_run(qn_media_element* element, int32_t code, intptr_t value, int32_t size) {
    file_element* self = self_of(element);
    qn_media_pin* peer = output_pin(element)->peer;
    if (!peer || !peer->data) return SAE_NO_SOURCE;
    switch (code) {
    case QN_REQ_RUN_STEP: {
        // The step is run by the connected pin: it gets a read request with no buffer and calls
        // back into file_data for the bytes it wants.
        int32_t result = peer->data(peer, QN_REQ_READ, 0, 0);
        // The flag is cleared once seen, so one abort ends one step. A nonzero result from the
        // peer is kept; only a plain 0 becomes SAE_ABORTED.
        if (self->abort) {
            self->abort = 0;
            if (result == 0) result = SAE_ABORTED;
        }
        return result;
    }
    case 513:
    case 1033:
    case 1035:
        return peer->data(peer, code, value, size);
    default:
        return 0;
    }
}

// The old file is closed before the new one is tried, so a null path simply closes the source and
// returns -1.
int32_t file_open_source(file_element* self, const char16_t* path) {
    if (self->file) qfclose(self->file);
    self->file = path ? qfopenW(path, "rb") : nullptr;
    if (!self->file) return -1;
    self->source = path;
    self->size = qflength(self->file);
    // A negative length means the file layer gave none, so it is found by seeking to the end. The
    // seek back matters, because reading must begin at byte 0.
    if (self->size < 0) {
        qfseek64(self->file, 0, SEEK_END);
        self->size = qftelli64(self->file);
        qfseek64(self->file, 0, SEEK_SET);
    }
    return 0;
}

int32_t file_get_property(qn_media_element* element, const char* name, void* out, int32_t size) {
    file_element* self = self_of(element);
    if (name && std::strcmp(name, "source") == 0) {
        // Hands out the stored pointer, not the text, so the string given to file_open_source must
        // still be alive when the caller uses it.
        if (out) std::memcpy(out, &self->source, sizeof self->source);
        return 0;
    }
    if (name && std::strcmp(name, "streaming") == 0) {
        int32_t zero = 0;
        if (out) std::memcpy(out, &zero, 4);
        return 0;
    }
    // Names this element does not know go to the element connected downstream, so a property asked
    // of the source can be answered further along the pipeline.
    qn_media_pin* peer = output_pin(element)->peer;
    if (!peer || !peer->owner) return SAE_NO_SOURCE;
    if (!peer->owner->cls.get_property) return -1;
    return peer->owner->cls.get_property(peer->owner, name, out, size);
}

int32_t file_set_property(qn_media_element* element, const char* name, const void* value,
                          int32_t size) {
    if (name && std::strcmp(name, "source") == 0) {
        // Setting the source opens the file at once, and the result is that of the open.
        return file_open_source(self_of(element), static_cast<const char16_t*>(value));
    }
    qn_media_pin* peer = output_pin(element)->peer;
    if (!peer || !peer->owner) return SAE_NO_SOURCE;
    if (!peer->owner->cls.set_property) return -2;
    return peer->owner->cls.set_property(peer->owner, name, value, size);
}

// The pin's owner and peer are null in this template; the callbacks read them from the instance's
// own copy, where they must be filled in before data flows.
qn_media_element_class g_file_class = {
    .name = "file",
    .kind = QN_ELEMENT_SOURCE,
    .instance_size = sizeof(file_element),
    .live_count = &g_live,
    .construct = file_construct,
    .destruct = file_destruct,
    .run = file_run,
    .get_property = file_get_property,
    .set_property = file_set_property,
    .pin_count = 1,
    .pins = {{.direction = 1, .format = nullptr, .data = file_data, .owner = nullptr,
              .peer = nullptr},
             {},
             {}},
    .reserved = 0,
};

qn_media_element_class* const g_classes[] = {&g_file_class, nullptr};

int32_t module_init(void) {
    g_live.store(0);
    return 0;
}

// Answers -1 while instances are still counted as live, since their callbacks point into this
// module.
int32_t module_done(void) { return g_live.load() != 0 ? -1 : 0; }

}  // namespace

qn_media_module file_stdio = {"file_stdio", g_classes, module_init, module_done};
