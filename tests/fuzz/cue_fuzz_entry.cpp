// Drives the CUE sheet reader over one untrusted sheet, the way a sheet on a memory card reaches
// it: written into a private data tree, opened by device path, every record read, released.
#include "tests/fuzz/cue_fuzz_entry.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "musicdb/musicdb.h"
#include "quarn/unicode/unicode.h"

namespace {

// One private data tree per process, made the data root for its whole life and removed at exit;
// the code-page tables come from the committed tree first (QN_SOURCE_DIR, else the working
// directory), so sheets in the legacy code page are decoded too.
class private_tree {
public:
    private_tree() {
        const char* source = getenv("QN_SOURCE_DIR");
        setenv("QN_DATA_ROOT", (std::string(source ? source : ".") + "/data").c_str(), 1);
        qn_converts_load_tables(QN_TABLES_AT_START);
        char pattern[] = "/tmp/qn_cue_fuzz_XXXXXX";
        root_ = mkdtemp(pattern) ? pattern : "/tmp/qn_cue_fuzz";
        std::filesystem::create_directories(root_ + "/sys");
        setenv("QN_DATA_ROOT", root_.c_str(), 1);
    }
    ~private_tree() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    void write(const std::string& bytes) const {
        std::ofstream(root_ + "/sys/fuzz.cue", std::ios::binary | std::ios::trunc) << bytes;
    }

private:
    std::string root_;
};

const private_tree& tree() {
    static private_tree t;
    return t;
}

size_t length(const char16_t* text) {
    size_t n = 0;
    if (text) {
        while (text[n]) ++n;
    }
    return n;
}

template <class T>
T* at(qn_list* list, int32_t i) {
    return *static_cast<T**>(qn_list_get(list, i));
}

int32_t count(qn_list* list) { return list ? qn_list_get_count(list) : 0; }

// Reads every text and number of the sheet, as the scan and the song information do.
size_t walk(const qn_cue_sheet* sheet) {
    if (!sheet) return 0;
    size_t sum = length(sheet->catalog) + length(sheet->performer) + length(sheet->title);
    for (int32_t f = 0; f < count(sheet->files); ++f) {
        const qn_cue_file* file = at<qn_cue_file>(sheet->files, f);
        sum +=
            length(file->name) + length(file->type) + length(file->performer) + length(file->title);
        for (int32_t t = 0; t < count(file->tracks); ++t) {
            const qn_cue_track* track = at<qn_cue_track>(file->tracks, t);
            sum += size_t(track->number) + length(track->type) + length(track->performer) +
                   length(track->title);
            for (int32_t i = 0; i < count(track->indexes); ++i)
                sum += size_t(at<qn_cue_index>(track->indexes, i)->time);
        }
    }
    if (sheet->current_index) sum += size_t(sheet->current_index->time);
    if (sheet->current_track) sum += length(sheet->current_track->title);
    return sum;
}

}  // namespace

int qn_cue_fuzz_one(const uint8_t* data, size_t size) {
    tree().write(std::string(reinterpret_cast<const char*>(data), size));
    qn_cue_sheet* sheet = cue_sheet_open(u"a:\\fuzz.cue");
    volatile size_t sink = walk(sheet);
    cue_sheet_free(sheet);

    // The parser alone, on the input as 16-bit units in an exact-size terminated text.
    sheet = static_cast<qn_cue_sheet*>(calloc(1, sizeof(qn_cue_sheet)));
    const size_t units = size / 2;
    sheet->text = static_cast<char16_t*>(malloc((units + 1) * sizeof(char16_t)));
    if (units > 0) memcpy(sheet->text, data, units * sizeof(char16_t));
    sheet->text[units] = 0;
    cue_sheet_parse(sheet);
    sink = sink + walk(sheet);
    cue_sheet_free(sheet);
    (void)sink;
    return 0;
}
