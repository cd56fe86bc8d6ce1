// The audio engine library's interface, shared by the engine (OrloMusicD.so) and the player's
// binding (audio/): control and event codes, meta items, the format and picture records,
// the render argument, and the media element records through which the player lends the engine
// its "file" source. The engine decodes with FFmpeg, reads tags with TagLib and plays through
// SDL2 audio, or through a silent sink paced by the clock.
//
//   player --sa_render--> engine: open (file: at once; http/hls: on the engine thread)
//          <--events----  engine thread: 1287 1286 1280... 1281 | 1285 | 1298, 1283 at close
//   decode --> sample queue --> output buffer: ReplayGain factor, fades, equalizer, tuning,
//                                device volume --> SDL2 device or silent sink (capture for tests)
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// sa_control codes. Everything marked "output" acts on the samples at the moment they leave for
// the device, so a change reaches the stream already playing within one output buffer.
enum : int32_t {
    SA_CTRL_NOTIFY = 512,        // value: sa_notify_fn, pointer: its context
    SA_CTRL_PLAY = 514,          // resume
    SA_CTRL_CLOSE = 515,         // close the open source; with gapless on, the decoded tail of a
                                 // source that reached its end still plays out
    SA_CTRL_PAUSE = 516,         // value 1: forced pause (same as 0 here)
    SA_CTRL_SEEK = 517,          // value: position in ms
    SA_CTRL_STATE = 521,         // pointer: int32_t, 1 while paused, else 0
    SA_CTRL_REPLAYGAIN = 523,    // pointer: float factor (output; 1.0 = unchanged)
    SA_CTRL_GAPLESS = 524,       // value 0/1: end of stream reported before the tail has played,
                                 // the next source joins without a gap
    SA_CTRL_TRACK_FADE = 529,    // value ms: a fade-in at each track start that is not a gapless join
    SA_CTRL_SEEK_FADE = 530,     // value ms: a fade-in after each seek
    SA_CTRL_FADE_TIME = 531,     // value ms: fade-out of what still plays when a seek cuts it
    SA_CTRL_DEVICE_VOLUME = 540, // pointer: float[2], left and right level (output; 1.0 = full)
    SA_CTRL_CAPTURE = 541,       // value 1: the sink keeps a copy of what it plays (tests)
    SA_CTRL_CAPTURE_TAKE = 542,  // pointer: sa_capture; moves the captured samples out
    SA_CTRL_SINK_SPEED = 543,    // value: how many times faster than the clock the silent sink
                                 // plays (1 = real time)
    SA_CTRL_TUNING = 544,        // pointer: sa_tuning, the ten slider offsets and their range
                                 // (output)
    SA_CTRL_TUNING_ENABLE = 545, // value 0/1: the tuning stage off or on (output)
    SA_CTRL_TUNING_PRESET = 546, // value: 0 the slider offsets, 1 or 2 a built-in tuning (output)
};

// The tuning stage's sliders: ten signed offsets from the centre of their range; an offset of
// half the range is the stage's largest boost (a negative one its largest cut), 0 leaves the
// slider's band alone.
enum : int32_t { SA_TUNING_SLIDERS = 10 };
struct sa_tuning {
    int32_t offsets[SA_TUNING_SLIDERS];
    int32_t range;  // the sliders' full range (40, 80 or 200)
};
static_assert(sizeof(sa_tuning) == 44);

// Engine events, delivered on the engine's own thread, never under an engine lock.
enum : int32_t {
    SA_NC_POSITION = 1280,       // value: ms of the frame heard; at most 250 ms apart while playing
    SA_NC_EOS = 1281,            // end of stream
    SA_NC_STOPPED = 1283,        // the source was closed
    SA_NC_PAUSED = 1284,
    SA_NC_ERROR = 1285,          // value: SAE_IO or SAE_USER_BREAK
    SA_NC_SOURCE_CHANGE = 1286,  // decoding started
    SA_NC_IT_CREATED = 1287,     // pointer: sa_input_object
    SA_NC_HTTP_ERROR = 1298,     // value: the HTTP status, or -1 when the server was not reached
};

// Results.
enum : int32_t {
    SAE_OK = 0,
    SAE_FAIL = -1,
    SAE_ARG = -2,
    SAE_NO_SOURCE = -7,   // no source element for this kind of source
    SAE_FORMAT = -9,      // not a stream the engine can decode
    SAE_IO = -13,
    SAE_UNSUPPORTED = -12,
    SAE_ABORTED = -18,
    SAE_USER_BREAK = -20,
};

typedef int32_t (*sa_notify_fn)(void* context, int32_t code, int32_t value, void* pointer);

// Handed with SA_NC_IT_CREATED: the input being opened; "seekable" (4-byte value) tells whether
// seeks are allowed on it.
struct sa_input_object {
    int32_t (*set_property)(sa_input_object* self, const char* name, const void* value,
                            int32_t size);
    void* engine;
};

// The render argument of sa_render: five 32-bit words.
enum : uint32_t { SA_RENDER_START = 0x1 };  // start holds a position to begin at
struct sa_render_arg {
    int32_t flags;
    int32_t start;  // ms
    int32_t end;
    int32_t inst;   // written by the engine: the playback instance, not 0
    int32_t track;  // track within the file, -1 for a whole file
};
static_assert(sizeof(sa_render_arg) == 20);

// Captured output: interleaved 32-bit float frames of `channels` channels.
// `changed_at` is the first of these frames that the latest change of an effect (ReplayGain
// factor, device volume, equalizer, tuning) was applied to, or -1 when the change had not yet
// reached the output (or had reached it before the previous take). `held` is how many of the
// frames taken so far the sink had not played yet at the take (the last ones taken, in this take
// or before): a device plays the buffer it was last handed, and the silent sink takes a buffer
// ahead of its clock.
struct sa_capture {
    float* samples;  // owned by the taker (free with sa_capture_free)
    int64_t frames;
    int32_t channels;
    int32_t rate;
    int64_t changed_at;
    int64_t held;
};

// ---------------------------------------------------------------------------------------------
// Meta items (sa_meta_get). Variants 4, 2 and 0 answer the same item. Variant
// SA_META_TAG_BYTES answers, for a text item, the bytes its tag holds (SA_ITEM_DATA), where the
// tag fixes no encoding (Vorbis comment, APE, RIFF INFO) and the text is not plain ASCII: the
// text item then reads them as UTF-8 when they are valid UTF-8, else byte for byte, and the
// caller may decode them by its own code page instead.
enum : int32_t { SA_META_TAG_BYTES = 1 };
enum : int32_t {
    SA_IMETA_CONTAINER = 1,
    SA_IMETA_LEVEL = 5,          // decoder level (APE compression level), else 0
    SA_IMETA_FORMAT = 6,         // pointer to sa_format_record
    SA_IMETA_DURATION = 7,       // ms
    SA_IMETA_TRACK_GAIN = 8,     // float, dB
    SA_IMETA_TRACK_PEAK = 11,    // float
    SA_IMETA_ALBUM_GAIN = 12,    // float, dB
    SA_IMETA_ALBUM_PEAK = 15,    // float
    SA_IMETA_FILE_SIZE = 0x102,
    SA_IMETA_TITLE = 0x201,
    SA_IMETA_ARTIST = 0x202,
    SA_IMETA_ALBUM = 0x203,
    SA_IMETA_TRACK_NUMBER = 0x204,
    SA_IMETA_TRACK_COUNT = 0x205,
    SA_IMETA_DISC_NUMBER = 0x206,
    SA_IMETA_GENRE = 0x208,
    SA_IMETA_YEAR = 0x209,
    SA_IMETA_ALBUM_ARTIST = 0x20D,
    SA_IMETA_ENCODER = 0x20E,
    SA_IMETA_MQA = 0x300,
    SA_IMETA_LYRIC = 0x402,      // embedded lyric: UTF-16 text bytes (size in bytes)
    SA_IMETA_MQA_MARKER = 0x406,
    SA_IMETA_PICTURE = 0x700,    // pointer to sa_picture_record
};

// Item types.
enum : int32_t {
    SA_ITEM_NUMBER = 2,
    SA_ITEM_FLOAT = 4,    // value holds the bits of a 32-bit float
    SA_ITEM_TEXT = 7,     // value: char16_t*, terminated; size in units without the terminator
    SA_ITEM_DATA = 8,     // value: bytes, size in bytes
    SA_ITEM_RECORD = 9,   // value: pointer to a record (format, picture)
};

// One item: type, flags, a third word, size, the value (a number, or a pointer) and a sixth word.
// Items live until sa_meta_end.
struct sa_meta_item {
    int32_t type;
    int32_t flags;
    int32_t third;
    int32_t size;
    intptr_t value;
    int32_t sixth;
};

inline float sa_meta_item_float(const sa_meta_item* item) {
    union {
        uint32_t bits;
        float f;
    } u{uint32_t(item->value)};
    return u.f;
}

// Format record: item SA_IMETA_FORMAT and the "format" property (32-byte buffer).
struct sa_format_record {
    uint16_t format;  // SA_FMT_* code
    uint8_t channels;
    uint8_t bits;     // bits per sample
    uint32_t spare;
    uint32_t sample_rate;
    uint32_t bit_rate;  // bits per second
};
static_assert(sizeof(sa_format_record) == 16);

// Embedded picture facts: where the picture's bytes lie in the file. flag 0: the region holds
// the picture as it is (a reader may read it straight from the file); flag 1: the bytes are
// stored transformed (base64, unsynchronised) and only sa_bio_* give the picture.
struct sa_picture_record {
    int64_t offset;
    uint32_t size;
    uint16_t container;
    uint16_t flag;
};
static_assert(sizeof(sa_picture_record) == 16);

// Containers (item SA_IMETA_CONTAINER).
enum : int32_t {
    SA_CONTAINER_UNKNOWN = 0,
    SA_CONTAINER_MP3 = 1,
    SA_CONTAINER_AAC = 2,
    SA_CONTAINER_OGG = 3,
    SA_CONTAINER_AIFF = 4,
    SA_CONTAINER_FLAC = 5,
    SA_CONTAINER_APE = 6,
    SA_CONTAINER_ASF = 7,
    SA_CONTAINER_DSF = 8,
    SA_CONTAINER_DFF = 9,
    SA_CONTAINER_MP4 = 10,
    SA_CONTAINER_WAVPACK = 11,
    SA_CONTAINER_MPC = 12,
    SA_CONTAINER_WAV = 13,
    SA_CONTAINER_ISO = 14,  // several tracks in one file
};

// Format codes (sa_format_record.format).
enum : uint16_t {
    SA_FMT_PCM = 1,
    SA_FMT_ADPCM_MS = 2,
    SA_FMT_PCM_FLOAT = 3,
    SA_FMT_ALAW = 6,
    SA_FMT_MULAW = 7,
    SA_FMT_ADPCM_IMA = 17,
    SA_FMT_MP2 = 80,
    SA_FMT_MP3 = 85,
    SA_FMT_AMR_NB = 87,
    SA_FMT_AMR_WB = 88,
    SA_FMT_WMA1 = 352,
    SA_FMT_WMA2 = 353,
    SA_FMT_WMA_PRO = 354,
    SA_FMT_WMA_LOSSLESS = 355,
    SA_FMT_OPUS = 0x945,
    SA_FMT_AAC = 0x1601,
    SA_FMT_DTS = 0x2001,
    SA_FMT_VORBIS = 0x674F,
    SA_FMT_ALAC = 0xA1AC,
    SA_FMT_APE = 0xAFE0,
    SA_FMT_DSD = 0xD570,
    SA_FMT_FLAC = 0xF1AC,
    SA_FMT_UNKNOWN = 0xFFFF,
};

// ---------------------------------------------------------------------------------------------
// Media elements lent to the engine. Fields that hold pointers are pointer-sized.
enum : int32_t { QN_ELEMENT_FILTER = 5, QN_ELEMENT_SOURCE = 7, QN_ELEMENT_SINK = 8 };

// Requests between elements.
enum : int32_t {
    QN_REQ_RUN_STEP = 768,
    QN_REQ_READ = 1024,
    QN_REQ_PEEK = 1025,
    QN_REQ_SEEK_SET = 1026,
    QN_REQ_SEEK_CUR = 1027,
    QN_REQ_SEEK_END = 1028,
    QN_REQ_TELL = 1029,
    QN_REQ_SIZE = 1030,
    QN_REQ_EOF = 1032,
    QN_REQ_ABORT = 1037,
};

struct qn_media_element;
struct qn_media_pin;

typedef int32_t (*qn_pin_format_fn)(qn_media_pin* pin, intptr_t value, int32_t size);
typedef int32_t (*qn_pin_data_fn)(qn_media_pin* pin, int32_t code, intptr_t value, int32_t size);

struct qn_media_pin {
    intptr_t direction;  // 0 input, 1 output
    qn_pin_format_fn format;
    qn_pin_data_fn data;
    qn_media_element* owner;  // filled by the engine in an instance
    qn_media_pin* peer;       // filled by the engine in an instance
};

struct qn_media_element_class {
    const char* name;
    intptr_t kind;
    intptr_t instance_size;  // bytes, including this class record at its start
    // Instances alive, kept by the engine on the threads that open and close them; the module
    // reads it in its init and done.
    std::atomic<int32_t>* live_count;
    qn_media_element* (*construct)(qn_media_element* self);
    qn_media_element* (*destruct)(qn_media_element* self);
    int32_t (*run)(qn_media_element* self, int32_t code, intptr_t value, int32_t size);
    int32_t (*get_property)(qn_media_element* self, const char* name, void* out, int32_t size);
    int32_t (*set_property)(qn_media_element* self, const char* name, const void* value,
                            int32_t size);
    intptr_t pin_count;
    qn_media_pin pins[3];
    intptr_t reserved;
};

// An instance begins with a copy of its class record; the element's own fields follow.
struct qn_media_element {
    qn_media_element_class cls;
};

struct qn_media_module {
    const char* name;
    qn_media_element_class* const* classes;  // ended by a null pointer
    int32_t (*init)(void);
    int32_t (*done)(void);
};

// ---------------------------------------------------------------------------------------------
// Entry points of the library (all extern "C"), in binding order.
#define SA_ENTRY_POINTS(X)                                                                    \
    X(smart_audio_init, int32_t, (void))                                                     \
    X(smart_audio_done, int32_t, (void))                                                     \
    X(sa_get_active_context, intptr_t, (void))                                               \
    X(sa_unit_enum, int32_t, (intptr_t, intptr_t, intptr_t))                                 \
    X(sa_fixed_path_get, intptr_t, (void))                                                   \
    X(sa_get_dsp_chain, intptr_t, (void))                                                    \
    X(sa_equalizer_set_gain, int32_t, (const float*))                                        \
    X(sa_equalizer_get_gain, int32_t, (intptr_t))                                            \
    X(sa_equalizer_set_pregain, int32_t, (intptr_t))                                         \
    X(sa_equalizer_get_pregain, int32_t, (intptr_t))                                         \
    X(sa_equalizer_set_enable, int32_t, (int32_t))                                           \
    X(sa_equalizer_get_enable, int32_t, (intptr_t))                                          \
    X(sa_aot_set, int32_t, (intptr_t, intptr_t, intptr_t))                                   \
    X(sa_ot_select, int32_t, (intptr_t))                                                     \
    X(sa_meta_start, intptr_t, (const char*, const char16_t*, uint32_t))                     \
    X(sa_meta_select_track, int32_t, (intptr_t, int32_t, int32_t))                           \
    X(sa_meta_enum, int32_t, (intptr_t, intptr_t, intptr_t, intptr_t))                       \
    X(sa_meta_get, const sa_meta_item*, (intptr_t, int32_t, int32_t))                        \
    X(sa_meta_end, int32_t, (intptr_t))                                                      \
    X(sa_render, int32_t, (const char*, const char16_t*, sa_render_arg*))                    \
    X(sa_render_context, int32_t, (intptr_t))                                                \
    X(sa_context_destroy, int32_t, (intptr_t))                                               \
    X(sa_control, int32_t, (int32_t, intptr_t, void*))                                       \
    X(sa_get_property, int32_t, (const char*, void*, int32_t, int32_t))                      \
    X(sa_get_codec_name, const char*, (int32_t))                                             \
    X(sa_timer_start, void, (intptr_t))                                                      \
    X(sa_timer_stop, void, (intptr_t))                                                       \
    X(sa_timer_report, void, (intptr_t))                                                     \
    X(dfs_enum, int32_t, (intptr_t, intptr_t, intptr_t, intptr_t))                           \
    X(dfs_mount, int32_t, (intptr_t))                                                        \
    X(dfs_unmount, int32_t, (intptr_t))                                                      \
    X(sa_module_load, int32_t, (intptr_t, qn_media_module*))                                 \
    X(sa_module_unload, int32_t, (qn_media_module*))                                         \
    X(sa_bio_init, intptr_t,                                                                 \
      (const char*, const char16_t*, int64_t, uint32_t, int32_t, int32_t))                  \
    X(sa_bio_get_size, int64_t, (intptr_t))                                                  \
    X(sa_bio_tell, int64_t, (intptr_t))                                                      \
    X(sa_bio_eof, int32_t, (intptr_t))                                                       \
    X(sa_bio_seek, int64_t, (intptr_t, int32_t, int64_t))                                    \
    X(sa_bio_read, int32_t, (intptr_t, void*, int32_t))                                      \
    X(sa_bio_write, int32_t, (intptr_t, const void*, int32_t))                               \
    X(sa_bio_done, void, (intptr_t))
