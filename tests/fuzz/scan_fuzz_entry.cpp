// Drives the library scan over untrusted metadata and an untrusted CUE sheet: a fake engine
// answers items cut from the input, the sheet lies beside a long audio file, and the whole run
// (walk, readers, merge, counts, commit) goes into a database of a private data tree; then a
// folder pass reads the same sheet as a folder list does and drops the rows it covers.
#include "tests/fuzz/scan_fuzz_entry.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "musicdb/musicdb.h"
#include "quarn/system/list.h"

namespace {

class private_tree {
public:
    private_tree() {
        char pattern[] = "/tmp/qn_scan_fuzz_XXXXXX";
        root_ = mkdtemp(pattern) ? pattern : "/tmp/qn_scan_fuzz";
        std::filesystem::create_directories(root_ + "/sys/M/sub");
        std::filesystem::create_directories(root_ + "/res");
        setenv("QN_DATA_ROOT", root_.c_str(), 1);
        for (const char* name : {"/sys/M/song.flac", "/sys/M/img.iso", "/sys/M/sub/b.mp3"})
            std::ofstream(root_ + name) << "x";
        std::ofstream(root_ + "/sys/M/list.m3u") << "song.flac\n";
        qn_music_db_init("MEMORY", 1024, "..\\..\\data\\res\\usrlocal_media.db");
        qn_scan_set_pauses(0, 0);
    }
    ~private_tree() {
        qn_music_db_close();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    void write_sheet(const std::string& bytes) const {
        std::ofstream(root_ + "/sys/M/song.cue", std::ios::binary | std::ios::trunc) << bytes;
    }

private:
    std::string root_;
};

// The items of one input; every file answers the same ones.
struct fuzz_items {
    std::u16string texts[6];  // title, artist, album, genre, second artist, encoder
    sa_format_record format{};
    std::map<int32_t, sa_meta_item> items;
    sa_meta_item track_title{};
};
fuzz_items* g_items = nullptr;

intptr_t start(const char*, const char16_t*, uint32_t) { return reinterpret_cast<intptr_t>(g_items); }
const sa_meta_item* get(intptr_t meta, int32_t key, int32_t) {
    auto* f = reinterpret_cast<fuzz_items*>(meta);
    auto it = f->items.find(key);
    return it == f->items.end() ? nullptr : &it->second;
}
int32_t select_track(intptr_t, int32_t, int32_t) { return 0; }
int32_t end(intptr_t) { return 0; }
constexpr qn_scan_engine kEngine{start, get, select_track, end};

// Reads from the input front to back; past its end every read answers 0.
struct reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint32_t word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | (at < size ? data[at++] : 0);
        return v;
    }
    std::u16string text() {
        const size_t n = word() % 700;  // longer than every field
        std::u16string t;
        for (size_t i = 0; i < n && at + 1 < size; ++i, at += 2)
            t += char16_t(data[at] | data[at + 1] << 8);
        return t;
    }
};

}  // namespace

int qn_scan_fuzz_one(const uint8_t* data, size_t size) {
    static private_tree tree;
    reader in{data, size};
    fuzz_items items;
    const int32_t text_keys[] = {SA_IMETA_TITLE, SA_IMETA_ARTIST, SA_IMETA_ALBUM,
                                 SA_IMETA_GENRE, SA_IMETA_ALBUM_ARTIST, SA_IMETA_ENCODER};
    for (int i = 0; i < 6; ++i) {
        items.texts[i] = in.text();
        if (in.word() & 1)
            items.items[text_keys[i]] = {SA_ITEM_TEXT, 0, 0, int32_t(items.texts[i].size()),
                                         reinterpret_cast<intptr_t>(items.texts[i].c_str()), 0};
    }
    items.format.format = uint16_t(in.word());
    items.format.channels = uint8_t(in.word());
    items.format.bits = uint8_t(in.word());
    items.format.sample_rate = in.word();
    items.format.bit_rate = in.word();
    items.items[SA_IMETA_FORMAT] = {SA_ITEM_RECORD, 0, 0, 16,
                                    reinterpret_cast<intptr_t>(&items.format), 0};
    for (int32_t key : {SA_IMETA_TRACK_NUMBER, SA_IMETA_TRACK_COUNT, SA_IMETA_DISC_NUMBER,
                        SA_IMETA_YEAR, SA_IMETA_FILE_SIZE, SA_IMETA_DURATION,
                        SA_IMETA_MQA_MARKER})
        items.items[key] = {SA_ITEM_NUMBER, 0, 0, 4, intptr_t(int32_t(in.word())), 0};
    const size_t rest = in.at < size ? size - in.at : 0;
    tree.write_sheet(std::string(reinterpret_cast<const char*>(data) + (size - rest), rest));

    g_items = &items;
    qn_scan_set_engine(&kEngine);
    qn_scan_param p{};
    p.keep_name = 1;
    p.read_duration = 1;
    p.song_limit = 300;
    p.unknown_artist = p.unknown_album = p.unknown_genre = p.unknown_text = u"?";
    p.mode_bits = 1;
    p.title_from_tags = 1;
    p.deep_metadata = 1;
    qn_list* roots = qn_list_create_default(2, sizeof(char16_t) * 260);
    char16_t root[260] = u"A:\\M";
    qn_list_append(roots, root);
    if (qn_music_db_scan_create(roots, {}, &p) == 0) qn_music_db_scan_run();
    qn_music_db_scan_destroy();
    qn_list_destroy(roots);

    // The same sheet met by a folder list: its tracks, then the clean-up of covered rows.
    qn_scan_state folder{};
    folder.walk_mode = 1;
    folder.song_limit = 300;
    folder.keep_name = 1;
    folder.connection = qn_get_music_db_connection();
    folder.cue_covered = qn_list_create_default(128, sizeof(char16_t) * 260);
    qn_music_db_set_scan_walk_mode(1);
    delete_table(1);
    qn_scan_walk_folder(u"A:\\M", &folder);
    qn_scan_drop_cue_covered(&folder);
    qn_music_db_set_scan_walk_mode(-1);
    qn_list_destroy(folder.cue_covered);
    qn_scan_set_engine(nullptr);
    g_items = nullptr;
    return 0;
}
