// The recorder's files: the settings file "z:\record_sys.txt" (exactly 260 bytes: the line
// "format rate channels sample-format in-progress name", then NULs), the paths of the temp file
// and of a finished recording, and the commit that renames one into the other. A commit never
// replaces a recording: a taken name gets "(1)", "(2)" ... before its extension. Names typed by
// the user are made safe first, so no path leaves "a:\record_operation\".
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "app/recorder/recorder.h"
#include "app/recorder/recorder_private.h"
#include "quarn/fs/fs.h"
#include "quarn/host/host.h"
#include "quarn/system/utf.h"

namespace {

// Keeps the recorder's settings on disk and gives finished recordings their final names.
// init_record_config comes first: it creates the settings file or reads it, and hands an
// interrupted recording to qn_record_recover. Recovery and a normal finish both go through
// qn_record_commit_to, which picks a free name and renames the temp file. The instance's
// in_progress field links the two: a failed rename leaves it set, so the next init tries the
// commit again.
constexpr const char* kConfig = "z:\\record_sys.txt";
constexpr int32_t kMaxCopies = 999;

// False for an empty text as well as for a failed conversion, so callers need no separate test for
// an empty path.
bool to_wide(const std::string& text, char16_t* out, int32_t units) {
    out[0] = 0;
    return qn_utf8_to_utf16(text.c_str(), out, units) >= 0 && out[0] != 0;
}

// The final path with blanks made '-' and, while that name is taken, "(n)" before the
// extension; empty when no free name fits.
std::string free_target(const char* final_path) {
    std::string target(final_path);
    for (char& c : target)
        if (c == ' ') c = '-';
    const size_t slash = target.rfind('\\');
    size_t dot = target.rfind('.');
    // A dot inside a folder name is no extension: in "a:\x.y\take" the dot lies before the last
    // backslash, so the number goes at the end of the path.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        dot = target.size();
    const std::string stem = target.substr(0, dot), ext = target.substr(dot);
    // The plain name comes first, then up to 999 copies: "my song.mp3" is tried as "my-song.mp3",
    // then as "my-song(1).mp3" and so on.
    for (int32_t n = 0; n <= kMaxCopies; ++n) {
        const std::string candidate = n == 0 ? target : stem + "(" + std::to_string(n) + ")" + ext;
        char16_t wide[QN_RECORD_PATH_BYTES] = {};
        if (candidate.size() >= size_t(QN_RECORD_PATH_BYTES) ||
            !to_wide(candidate, wide, QN_RECORD_PATH_BYTES))
            return {};
        if (qfaccessW(wide, 0) != 0) return candidate;
    }
    return {};
}

}  // namespace

const char* qn_record_extension(int32_t format) {
    return format == 1 ? ".mp3" : format == 2 ? ".flac" : ".wav";
}

// Nineteen characters plus the NUL need a size of at least 20. qn_record_display_name finds the
// separators by position, so a change of this format must be made there too.
void qn_record_time_name(char* out, int32_t size) {
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    std::strftime(out, size_t(size), "%Y-%m-%d_%H-%M-%S", &local);
}

// Negative input counts as 0. 3661 gives "01:01:01" and 360000 gives "100:00:00".
void qn_record_format_seconds(int32_t seconds, char* out, int32_t size) {
    const int32_t s = seconds < 0 ? 0 : seconds;
    std::snprintf(out, size_t(size), s / 3600 > 99 ? "%d:%02d:%02d" : "%02d:%02d:%02d", s / 3600,
                  s / 60 % 60, s % 60);
}

// Works byte by byte, which suits UTF-8 because its multi-byte characters contain no ASCII values;
// "a/b" becomes "a_b". An empty, "." or ".." result is written to out as well, so the caller must
// go by the return value.
int32_t qn_record_safe_name(const char* name, char* out, int32_t size) {
    if (!name || !out || size <= 1) return -1;
    std::string safe;
    for (const char* p = name; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        const bool bad = c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr;
        safe.push_back(bad ? '_' : *p);
    }
    // One byte is kept for the NUL. With size 5, "abcé" has 5 bytes and the cut starts at 4, on
    // the second byte of "é"; it moves back to 3 and leaves "abc".
    size_t cut = std::min(safe.size(), size_t(size - 1));
    // Never end inside a character: step back over continuation bytes to a lead byte.
    if (cut < safe.size())
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80) --cut;
    safe.resize(cut);
    std::memcpy(out, safe.c_str(), safe.size() + 1);
    return safe.empty() || safe == "." || safe == ".." ? -1 : 0;
}

// The mode "r+" does not create the file, so init_record_config must have made it before.
int32_t record_write_config(qn_record_instance* r) {
    qf_file* f = r ? qfopen(kConfig, "r+") : nullptr;
    if (!f) {
        qn_log_error(kRecordTag, "%s pramas err \n", __func__);
        return -1;
    }
    // Zero-filled, so the fixed-size write pads the text with NULs and leaves nothing of a longer
    // earlier line.
    char line[QN_RECORD_CONFIG_BYTES] = {};
    r->name[QN_RECORD_NAME_BYTES - 1] = '\0';
    std::snprintf(line, sizeof line, "%d %d %d %d %d %s", r->format, r->rate, r->channels,
                  r->sample_format, r->in_progress, r->name);
    qfseek(f, 0, SEEK_SET);
    const int32_t n = qfwrite(line, 1, QN_RECORD_CONFIG_BYTES, f);
    qfclose(f);
    if (n != QN_RECORD_CONFIG_BYTES) {
        qn_log_error(kRecordTag, "%s write config err \n", __func__);
        return -1;
    }
    return 0;
}

int32_t record_read_config(qn_record_instance* r) {
    qf_file* f = r ? qfopen(kConfig, "r+") : nullptr;
    if (!f) {
        qn_log_error(kRecordTag, "%s pramas err \n", __func__);
        return -1;
    }
    // The extra byte stays zero and ends the text for sscanf even when the file fills the whole
    // block.
    char line[QN_RECORD_CONFIG_BYTES + 1] = {};
    const int32_t n = qfread(line, 1, QN_RECORD_CONFIG_BYTES, f);
    qfclose(f);
    if (n < QN_RECORD_CONFIG_BYTES) {
        qn_log_error(kRecordTag, "%s read config err \n", __func__);
        return -1;
    }
    // Parsed into a local first, so a line without a name clears the old one instead of keeping
    // it.
    char name[QN_RECORD_NAME_BYTES] = "";
    std::sscanf(line, "%d %d %d %d %d %135s", &r->format, &r->rate, &r->channels, &r->sample_format,
                &r->in_progress, name);
    std::memcpy(r->name, name, sizeof name);
    return 0;
}

int32_t record_name2_path_by_protocol(qn_record_instance* r, const char* name, char* path,
                                      const char16_t* pattern) {
    if (!r || !name || !path || !pattern) {
        qn_log_error(kRecordTag, "%s pramas err \n", __func__);
        return -1;
    }
    char folder[QN_RECORD_PATH_BYTES] = "";
    qn_utf16_to_utf8(pattern, folder, sizeof folder);
    // The pattern "a:\record_operation\*" with the name "take" and format 2 gives
    // "a:\record_operation\take.flac".
    if (char* star = std::strrchr(folder, '*')) *star = '\0';
    const int32_t n = std::snprintf(path, QN_RECORD_PATH_BYTES, "%s%s%s", folder, name,
                                    qn_record_extension(r->format));
    if (n < 0 || n >= QN_RECORD_PATH_BYTES) {
        path[0] = '\0';
        return -1;
    }
    qn_log_debug(kRecordTag, "name to mew path = %s\n", path);
    return 0;
}

int32_t qn_record_commit_to(const char* temp_path, const char* final_path) {
    if (!temp_path || !final_path) return -1;
    const std::string target = free_target(final_path);
    char16_t from[QN_RECORD_PATH_BYTES] = {}, to[QN_RECORD_PATH_BYTES] = {};
    if (target.empty() || !to_wide(temp_path, from, QN_RECORD_PATH_BYTES) ||
        !to_wide(target, to, QN_RECORD_PATH_BYTES) || qfrename(from, to) != 0) {
        qn_log_error(kRecordTag, "record rename fail %s\n", final_path);
        return -1;
    }
    return 0;
}

int32_t record_commit_file(const char* temp_path, const char* final_path) {
    if (qn_record_commit_to(temp_path, final_path) != 0) return -1;
    if (qn_record_instance* r = qn_record_get_instance()) {
        r->in_progress = 0;
        record_write_config(r);
    }
    return 0;
}

// An interrupted recording (flag 1) is committed under its stored name; without a temp file
// there is nothing left to keep, so the flag is cleared too.
void qn_record_recover(qn_record_instance* r, const char16_t* pattern) {
    char temp[QN_RECORD_PATH_BYTES] = "", final_path[QN_RECORD_PATH_BYTES] = "";
    char name[QN_RECORD_NAME_BYTES] = "";
    if (qn_record_safe_name(r->name, name, sizeof name) != 0)
        qn_record_time_name(name, sizeof name);
    // Both paths take their extension from r->format, so the settings must have been read before
    // this runs.
    if (record_name2_path_by_protocol(r, kTempName, temp, pattern) != 0 ||
        record_name2_path_by_protocol(r, name, final_path, pattern) != 0)
        return;
    char16_t wide[QN_RECORD_PATH_BYTES] = {};
    const bool exists = to_wide(temp, wide, QN_RECORD_PATH_BYTES) && qfaccessW(wide, 0) == 0;
    if (exists && qn_record_commit_to(temp, final_path) != 0) return;
    r->in_progress = 0;
    record_write_config(r);
}

int32_t init_record_config(qn_record_instance* r, const char16_t* pattern) {
    if (!r || !pattern) return -1;
    if (qf_file* f = qfopen(kConfig, "r+")) {
        qfclose(f);
    } else {
        qf_file* made = qfopen(kConfig, "w+");
        if (!made) return -1;
        qfclose(made);
        // On a first start these three fields get 1, which for format means ".mp3"; the others are
        // saved as the caller left them.
        r->format = r->rate = r->channels = 1;
        return record_write_config(r);
    }
    if (record_read_config(r) != 0) return -1;
    if (r->in_progress == 1) qn_record_recover(r, pattern);
    return 0;
}
