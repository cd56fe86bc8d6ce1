// The engine's numbers for what FFmpeg finds: format codes for codec ids, container codes for
// demuxers, and the names of the codec kinds that the player keeps in its records.
#include <cstring>

#include "engine/engine_private.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

struct codec_row {
    AVCodecID id;
    uint16_t format;
};

constexpr codec_row kCodecs[] = {
    {AV_CODEC_ID_PCM_S16LE, SA_FMT_PCM},      {AV_CODEC_ID_PCM_S16BE, SA_FMT_PCM},
    {AV_CODEC_ID_PCM_S24LE, SA_FMT_PCM},      {AV_CODEC_ID_PCM_S24BE, SA_FMT_PCM},
    {AV_CODEC_ID_PCM_S32LE, SA_FMT_PCM},      {AV_CODEC_ID_PCM_S32BE, SA_FMT_PCM},
    {AV_CODEC_ID_PCM_U8, SA_FMT_PCM},         {AV_CODEC_ID_PCM_S8, SA_FMT_PCM},
    {AV_CODEC_ID_PCM_F32LE, SA_FMT_PCM_FLOAT}, {AV_CODEC_ID_PCM_F32BE, SA_FMT_PCM_FLOAT},
    {AV_CODEC_ID_PCM_F64LE, SA_FMT_PCM_FLOAT}, {AV_CODEC_ID_PCM_F64BE, SA_FMT_PCM_FLOAT},
    {AV_CODEC_ID_PCM_ALAW, SA_FMT_ALAW},      {AV_CODEC_ID_PCM_MULAW, SA_FMT_MULAW},
    {AV_CODEC_ID_ADPCM_MS, SA_FMT_ADPCM_MS},  {AV_CODEC_ID_ADPCM_IMA_WAV, SA_FMT_ADPCM_IMA},
    {AV_CODEC_ID_MP2, SA_FMT_MP2},            {AV_CODEC_ID_MP3, SA_FMT_MP3},
    {AV_CODEC_ID_AMR_NB, SA_FMT_AMR_NB},      {AV_CODEC_ID_AMR_WB, SA_FMT_AMR_WB},
    {AV_CODEC_ID_WMAV1, SA_FMT_WMA1},         {AV_CODEC_ID_WMAV2, SA_FMT_WMA2},
    {AV_CODEC_ID_WMAPRO, SA_FMT_WMA_PRO},     {AV_CODEC_ID_WMALOSSLESS, SA_FMT_WMA_LOSSLESS},
    {AV_CODEC_ID_OPUS, SA_FMT_OPUS},          {AV_CODEC_ID_AAC, SA_FMT_AAC},
    {AV_CODEC_ID_DTS, SA_FMT_DTS},            {AV_CODEC_ID_VORBIS, SA_FMT_VORBIS},
    {AV_CODEC_ID_ALAC, SA_FMT_ALAC},          {AV_CODEC_ID_APE, SA_FMT_APE},
    {AV_CODEC_ID_DSD_LSBF, SA_FMT_DSD},       {AV_CODEC_ID_DSD_MSBF, SA_FMT_DSD},
    {AV_CODEC_ID_DSD_LSBF_PLANAR, SA_FMT_DSD}, {AV_CODEC_ID_DSD_MSBF_PLANAR, SA_FMT_DSD},
    {AV_CODEC_ID_FLAC, SA_FMT_FLAC},
};

struct container_row {
    const char* demuxer;  // FFmpeg's short name (the first of a comma list)
    int32_t container;
};

constexpr container_row kContainers[] = {
    {"mp3", SA_CONTAINER_MP3},   {"aac", SA_CONTAINER_AAC},      {"ogg", SA_CONTAINER_OGG},
    {"aiff", SA_CONTAINER_AIFF}, {"flac", SA_CONTAINER_FLAC},    {"ape", SA_CONTAINER_APE},
    {"asf", SA_CONTAINER_ASF},   {"dsf", SA_CONTAINER_DSF},      {"iff", SA_CONTAINER_DFF},
    {"mov", SA_CONTAINER_MP4},   {"wv", SA_CONTAINER_WAVPACK},   {"mpc", SA_CONTAINER_MPC},
    {"mpc8", SA_CONTAINER_MPC},  {"wav", SA_CONTAINER_WAV},      {"w64", SA_CONTAINER_WAV},
};

// The player's codec kinds, by index; the spelling is what its records compare against.
constexpr const char* kKindNames[] = {"",    "MP3", "WMA",  "WAV", "APE",
                                      "FLAC", "VOROIS", "AAC", "M4A", "AIFF",
                                      "DSD", "DTS", "AMR",  "MP4", "OPUS"};

}  // namespace

uint16_t format_code_of(const AVCodecParameters* par) {
    for (const codec_row& row : kCodecs) {
        if (row.id == par->codec_id) return row.format;
    }
    return SA_FMT_UNKNOWN;
}

int32_t container_of(const AVFormatContext* ctx) {
    const char* name = ctx->iformat ? ctx->iformat->name : "";
    size_t len = std::strcspn(name, ",");
    for (const container_row& row : kContainers) {
        if (std::strlen(row.demuxer) == len && std::strncmp(row.demuxer, name, len) == 0) {
            return row.container;
        }
    }
    return SA_CONTAINER_UNKNOWN;
}

void fill_format_record(const AVFormatContext* ctx, int stream, sa_format_record* out) {
    *out = {};
    if (stream < 0) return;
    const AVCodecParameters* par = ctx->streams[stream]->codecpar;
    out->format = format_code_of(par);
    out->channels = uint8_t(par->ch_layout.nb_channels);
    int bits = par->bits_per_raw_sample;
    if (bits == 0) bits = par->bits_per_coded_sample;
    if (bits == 0 || out->format != SA_FMT_PCM) {
        int bytes = av_get_bytes_per_sample(AVSampleFormat(par->format));
        if (bits == 0 && bytes > 0) bits = bytes * 8;
    }
    // Lossy codecs decode to floats; they count as 16-bit sources.
    if (bits == 32 && out->format != SA_FMT_PCM && out->format != SA_FMT_PCM_FLOAT &&
        out->format != SA_FMT_FLAC && out->format != SA_FMT_ALAC) {
        bits = 16;
    }
    out->bits = uint8_t(bits);
    out->sample_rate = uint32_t(par->sample_rate);
    // FFmpeg describes a DSD stream by the PCM it decodes it to, one sample per byte of the
    // stream; the source itself is one bit per sample at eight times that rate.
    if (out->format == SA_FMT_DSD) {
        out->bits = 1;
        out->sample_rate = uint32_t(par->sample_rate) * 8u;
    }
    int64_t rate = par->bit_rate > 0 ? par->bit_rate : ctx->bit_rate;
    out->bit_rate = uint32_t(rate > 0 ? rate : 0);
}

const char* codec_kind_name(int32_t kind) {
    if (kind <= 0 || kind >= int32_t(sizeof kKindNames / sizeof kKindNames[0])) return nullptr;
    return kKindNames[kind];
}
