// The track record a controller gets for one song (getMetaInfo and the track-change signal):
// the record's texts with its link path, the song information's figures, and for an MQA stream
// the rate and format the player found in the stream.
#include <cstdlib>
#include <cstring>

#include "app/link/link.h"
#include "app/link/link_private.h"
#include "app/music/music.h"
#include "quarn/fs/fs.h"
#include "quarn/host/host.h"

namespace {

// These are positions in the record's texts, numbers and bytes arrays. The list of texts in
// bluetooth_orlo_track_record_with is written out in the order of the first enum, so the two must
// change together.
enum : int32_t { kTitle, kArtist, kAlbum, kYear, kGenre, kPath, kSpare };
enum : int32_t { kDuration, kSize, kBitRate, kSampleRate };
enum : int32_t { kBits, kChannels, kQuality };

// A track inside a larger file lasts from its begin to its end time, where an end of -1 stands for
// the end of the file: begin 180000, end -1 and a file of 300000 give 120000.
uint32_t duration_of(const qn_track_info* info, const qn_media_record& r) {
    if (!info) return 0;
    if (r.has_child_file == 1 && r.path[0]) {
        const int32_t end = r.end_time == -1 ? info->duration : r.end_time;
        return uint32_t(end - r.begin_time);
    }
    return uint32_t(info->duration);
}

}  // namespace

// Null comes back only for a null record or a failed allocation of the record itself. The caller
// owns the result and frees it with bluetooth_orlo_free_track_record.
orlolink_track_record* bluetooth_orlo_track_record_with(const qn_track_info* info,
                                                       const qn_media_record* record,
                                                       const qn_mqa_info* stream) {
    if (!record) return nullptr;
    auto* out = static_cast<orlolink_track_record*>(qn_malloc(sizeof(orlolink_track_record)));
    if (!out) return nullptr;
    // Zeroing matters for the early return below: figures that are never set must read as 0.
    std::memset(out, 0, sizeof *out);
    char16_t link_path[BLUETOOTH_ORLO_TEXT_UNITS];
    bluetooth_orlo_link_path(record->path, link_path);
    const char16_t* texts[7] = {record->name, record->artist, record->album,
                                info && info->year ? info->year : u"",
                                record->genre, link_path, u""};
    for (int32_t k = 0; k < 7; ++k) out->texts[k] = bluetooth_orlo_utf8_copy(texts[k]);

    out->numbers[kDuration] = duration_of(info, *record);
    // A record without a path and a failed size query both report a size of 0.
    const int32_t size = record->path[0] ? qfsize(record->path) : 0;
    out->numbers[kSize] = size > 0 ? uint32_t(size) : 0;
    // Without song information the texts and the file size are still delivered; duration, rates,
    // format and channel figures stay 0.
    if (!info) return out;
    out->numbers[kBitRate] = uint32_t(info->bit_rate);
    out->numbers[kSampleRate] = uint32_t(info->sample_rate);
    out->number16 = info->format_code;
    // For an MQA track the stream's state picks the format value: 2 gives 0xFAC1, 1 gives 0xFAC0,
    // any other the ordinary code. With no stream data the format is 0 and the sample rate set
    // above stands.
    if (info->mqa_flag) {
        if (stream) {
            out->numbers[kSampleRate] = uint32_t(stream->source_rate);
            out->number16 = stream->state == 2   ? 0xFAC1
                            : stream->state == 1 ? 0xFAC0
                                                 : info->format_code;
        } else {
            out->number16 = 0;
        }
    }
    out->bytes[kBits] = info->bits;
    out->bytes[kChannels] = uint8_t(info->channels);
    out->bytes[kQuality] = uint8_t(info->quality);
    return out;
}

orlolink_track_record* bluetooth_orlo_make_track_record(const qn_track_info* info,
                                                        const qn_media_record* record) {
    qn_mqa_info* stream = nullptr;
    // The pointer is requested only for MQA tracks and stays null if the player supplies nothing,
    // which selects the format value 0.
    if (info && info->mqa_flag) qn_music_player_get_param(QN_PLAYER_PARAM_MQA_INFO, &stream, nullptr);
    return bluetooth_orlo_track_record_with(info, record, stream);
}

// The texts go before the record, because their pointers are stored inside it. Null is accepted.
void bluetooth_orlo_free_track_record(void* value) {
    auto* record = static_cast<orlolink_track_record*>(value);
    if (!record) return;
    for (const char* text : record->texts) qn_free(const_cast<char*>(text));
    qn_free(record);
}
