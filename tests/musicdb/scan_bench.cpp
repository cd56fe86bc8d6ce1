// The library scan over a generated library of small tagged files (flac, mp3, ogg, m4a, wav in
// artist/album folders; 3,000, or QN_SCAN_BENCH_FILES; made once in the build tree and kept), in
// files per second,
// next to two baselines measured in the same run:
//  - TagLib reading the same files' tags and audio properties alone;
//  - a plain walk of the tree through the file layer (listing only).
// The scan is run as a first scan (a new database), as an update of the unchanged library
// (every file keeps its rows without being read), as an update after 100 files were touched and
// after 100 were added, removed, renamed or had their title edited (each undone after),
// all through the real engine, and once with a
// fake engine answering fixed items without reading any file, every file read: that is the
// scan's own share (walk, rows, merge, counts). The run's fixed pauses are set to 0.
//
// Each scan benchmark reports "x_taglib" and "x_walk": its time per file over the baseline's, so
// 2.0 means half as fast; the update reports "x_first", its time over the first scan's, and
// "read", the files it opened. The baselines run first.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "musicdb/library_scan.h"
#include "musicdb/musicdb.h"
#include "audio/audio.h"
#include "quarn/fs/fs.h"
#include "quarn/system/list.h"
#include "tests/musicdb/scan_params.h"
#include "tests/support/media_fixtures.h"

namespace {

namespace fs = std::filesystem;
constexpr int kDefaultFiles = 3000;

// The library's size: QN_SCAN_BENCH_FILES when set, else the default. A library of another size
// is kept in a folder of its own ("scan_bench_library_<files>").
int library_files() {
    const char* text = std::getenv("QN_SCAN_BENCH_FILES");
    const int files = text ? std::atoi(text) : 0;
    return files > 0 ? files : kDefaultFiles;
}

struct bench_library {
    bench_library() {
        const int files = library_files();
        data = fs::path(QN_SCAN_BENCH_DIR);
        if (files != kDefaultFiles) {
            data += "_";
            data += std::to_string(files);
        }
        songs = qn_test::write_library((data / "sys" / "Music").string(), files);
        if (songs.empty()) std::abort();
        fs::create_directories(data / "res");
        write_unknown_texts();
        setenv("QN_DATA_ROOT", data.c_str(), 1);
        setenv("QN_AUDIO_SINK", "silent", 1);
        sa_library_load("./OrloMusicD.dll");
        qn_scan_set_pauses(0, 0);
        // Readers ahead of the walk: as the player has them, or QN_SCAN_BENCH_READ_AHEAD of them
        // (0: the walk reads every file itself).
        if (const char* threads = std::getenv("QN_SCAN_BENCH_READ_AHEAD"))
            qn_scan_set_read_ahead(std::atoi(threads));
    }
    ~bench_library() {
        qn_music_db_close();
        sa_library_unload();
    }
    // The texts for songs without tags, in the UTF-16 form the program reads.
    void write_unknown_texts() const {
        const fs::path folder = data / "res" / "MIREL" / "str" / "simplified_chinese";
        fs::create_directories(folder);
        const std::u16string text =
            u"\uFEFF<unknow_text>Unknown</unknow_text>\n<unknow_album>No album</unknow_album>\n"
            u"<unknow_artist>No artist</unknow_artist>\n<unknow_genre>No genre</unknow_genre>\n";
        if (std::FILE* f = std::fopen((folder / "exception.ini").c_str(), "wb")) {
            std::fwrite(text.data(), 2, text.size(), f);
            std::fclose(f);
        }
    }
    fs::path data;
    std::vector<std::string> songs;
};

bench_library& library() {
    static bench_library l;
    return l;
}

// Seconds per file of the baselines, filled by the baselines that run first.
double g_taglib_per_file = 0;
double g_walk_per_file = 0;
double g_first_scan_per_file = 0;

class file_clock {
public:
    void start() { t0_ = std::chrono::steady_clock::now(); }
    void stop() {
        total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0_).count();
    }
    double per_file(benchmark::State& state) const {
        return total_ / double(state.iterations()) / double(library().songs.size());
    }

private:
    std::chrono::steady_clock::time_point t0_;
    double total_ = 0;
};

void report(benchmark::State& state, const file_clock& clock) {
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(library().songs.size()));
    const double own = clock.per_file(state);
    if (g_taglib_per_file > 0) state.counters["x_taglib"] = own / g_taglib_per_file;
    if (g_walk_per_file > 0) state.counters["x_walk"] = own / g_walk_per_file;
}

void BM_TagLibReadsTags(benchmark::State& state) {
    const std::vector<std::string>& songs = library().songs;
    file_clock clock;
    for (auto _ : state) {
        clock.start();
        for (const std::string& path : songs) {
            TagLib::FileRef f(path.c_str(), true);
            if (TagLib::Tag* tag = f.tag()) {
                benchmark::DoNotOptimize(tag->title());
                benchmark::DoNotOptimize(tag->artist());
                benchmark::DoNotOptimize(tag->album());
                benchmark::DoNotOptimize(tag->genre());
            }
            if (f.audioProperties()) benchmark::DoNotOptimize(f.audioProperties()->sampleRate());
        }
        clock.stop();
    }
    g_taglib_per_file = clock.per_file(state);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(songs.size()));
}
BENCHMARK(BM_TagLibReadsTags)->Unit(benchmark::kMillisecond);

int32_t walk(const std::u16string& folder) {
    qf_find find{};
    int32_t files = 0;
    if (qffindfirst((folder + u"\\*").c_str(), &find, QF_FIND_TIMES) < 0) return 0;
    do {
        const std::u16string name(find.name);
        if (name == u"." || name == u"..") continue;
        if (find.attrib & QF_ATTR_DIRECTORY) files += walk(folder + u"\\" + name);
        else ++files;
    } while (qffindnext(&find) == 0);
    qffindclose(&find);
    return files;
}

void BM_PlainWalk(benchmark::State& state) {
    library();
    file_clock clock;
    for (auto _ : state) {
        clock.start();
        benchmark::DoNotOptimize(walk(u"A:\\Music"));
        clock.stop();
    }
    g_walk_per_file = clock.per_file(state);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(library().songs.size()));
}
BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMillisecond);

// What the scan asks of the engine for each song, without the scan: where the rest goes.
void BM_EngineReadsTags(benchmark::State& state) {
    std::vector<std::u16string> paths;
    const std::string music = (library().data / "sys" / "Music").string();
    for (const std::string& song : library().songs) {
        std::u16string drive = u"A:\\Music\\" + fs::path(song).lexically_relative(music).u16string();
        for (char16_t& c : drive)
            if (c == u'/') c = u'\\';
        paths.push_back(std::move(drive));
    }
    file_clock clock;
    for (auto _ : state) {
        clock.start();
        for (const std::u16string& path : paths) {
            const intptr_t meta = sa_meta_start("file", path.c_str(), 0);
            for (int32_t key : {SA_IMETA_TITLE, SA_IMETA_ARTIST, SA_IMETA_ALBUM, SA_IMETA_GENRE,
                                SA_IMETA_FORMAT, SA_IMETA_DURATION})
                benchmark::DoNotOptimize(sa_meta_get(meta, key, 4));
            sa_meta_end(meta);
        }
        clock.stop();
    }
    report(state, clock);
}
BENCHMARK(BM_EngineReadsTags)->Unit(benchmark::kMillisecond);

// Files the last scan opened.
int32_t g_files_read = 0;

int32_t scan_once() {
    qn_list* roots = qn_list_create_default(4, sizeof(char16_t) * 260);
    char16_t root[260] = u"A:\\Music";
    qn_list_append(roots, root);
    qn_scan_param p = musicdb_test::default_scan_params();
    // The player's own limit is 20,000 songs; QN_SCAN_BENCH_SONG_LIMIT sets it for a run.
    if (const char* limit = std::getenv("QN_SCAN_BENCH_SONG_LIMIT"))
        p.song_limit = std::atoi(limit);
    qn_music_db_scan_create(roots, {}, &p);
    qn_list_destroy(roots);
    qn_music_db_scan_run();
    g_files_read = qn_scan_last_files_read();
    qn_music_db_scan_destroy();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(qn_get_music_db_connection(), "SELECT COUNT(*) FROM MEDIA_TABLE", -1, &s,
                       nullptr);
    const int32_t rows = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
    sqlite3_finalize(s);
    return rows;
}

void open_database(bool fresh) {
    qn_music_db_close();
    if (fresh) fs::remove(library().data / "res" / "usrlocal_media.db");
    qn_music_db_init("MEMORY", 1024, "..\\..\\data\\res\\usrlocal_media.db");
}

void BM_FirstScan(benchmark::State& state) {
    library();
    file_clock clock;
    for (auto _ : state) {
        state.PauseTiming();
        open_database(true);
        state.ResumeTiming();
        clock.start();
        scan_once();
        clock.stop();
    }
    report(state, clock);
    g_first_scan_per_file = clock.per_file(state);
    state.counters["read"] = double(g_files_read);
}
BENCHMARK(BM_FirstScan)->Unit(benchmark::kMillisecond);

// An update after a restart with nothing changed.
void BM_UpdateNothingChanged(benchmark::State& state) {
    library();
    open_database(true);
    scan_once();
    file_clock clock;
    int32_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        open_database(false);
        state.ResumeTiming();
        clock.start();
        rows = scan_once();
        clock.stop();
    }
    report(state, clock);
    if (g_first_scan_per_file > 0)
        state.counters["x_first"] = clock.per_file(state) / g_first_scan_per_file;
    state.counters["rows"] = double(rows);
    state.counters["read"] = double(g_files_read);
}
BENCHMARK(BM_UpdateNothingChanged)->Unit(benchmark::kMillisecond);

// An update after 100 files were touched (a new modification time, same size): only those are
// opened again ("read" is 100), the rest keep their rows.
void BM_UpdateHundredTouched(benchmark::State& state) {
    const std::vector<std::string>& songs = library().songs;
    open_database(true);
    scan_once();
    const size_t touched = std::min<size_t>(100, songs.size());
    const size_t step = songs.size() / touched;
    auto stamp = fs::file_time_type::clock::now();
    file_clock clock;
    for (auto _ : state) {
        state.PauseTiming();
        stamp += std::chrono::seconds(2);  // each round a time none of them had
        for (size_t i = 0; i < touched; ++i) fs::last_write_time(songs[i * step], stamp);
        open_database(false);
        state.ResumeTiming();
        clock.start();
        scan_once();
        clock.stop();
    }
    report(state, clock);
    state.counters["read"] = double(g_files_read);
}
BENCHMARK(BM_UpdateHundredTouched)->Unit(benchmark::kMillisecond);

// Updates after 100 files (spread over the library) changed in another way, each followed by the
// change undone and an untimed update, so every round starts from the first scan's library:
// added (a copy beside each), removed (moved out of the library), renamed, their title edited.
struct file_change {
    void (*apply)(const std::string& song, size_t i);
    void (*undo)(const std::string& song, size_t i);
};

fs::path beside(const std::string& song, const char* prefix) {
    const fs::path p(song);
    return p.parent_path() / (prefix + p.filename().string());
}

void set_title(const std::string& song, const std::string& suffix) {
    TagLib::FileRef f(song.c_str(), false);
    if (f.isNull() || !f.tag()) return;
    std::string title = f.tag()->title().to8Bit(true);
    const size_t at = title.find(" edited");
    if (at != std::string::npos) title.resize(at);
    f.tag()->setTitle(TagLib::String(title + suffix, TagLib::String::UTF8));
    f.save();
}

void run_changed(benchmark::State& state, const file_change& change) {
    const std::vector<std::string>& songs = library().songs;
    open_database(true);
    scan_once();
    const size_t changed = std::min<size_t>(100, songs.size());
    const size_t step = songs.size() / changed;
    file_clock clock;
    int32_t read = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < changed; ++i) change.apply(songs[i * step], i);
        open_database(false);
        state.ResumeTiming();
        clock.start();
        scan_once();
        clock.stop();
        state.PauseTiming();
        read = g_files_read;
        for (size_t i = 0; i < changed; ++i) change.undo(songs[i * step], i);
        open_database(false);
        scan_once();
        state.ResumeTiming();
    }
    report(state, clock);
    state.counters["read"] = double(read);
}

void BM_UpdateHundredAdded(benchmark::State& state) {
    run_changed(
        state,
        {[](const std::string& song, size_t) { fs::copy_file(song, beside(song, "Added ")); },
         [](const std::string& song, size_t) { fs::remove(beside(song, "Added ")); }});
}
BENCHMARK(BM_UpdateHundredAdded)->Unit(benchmark::kMillisecond);

void BM_UpdateHundredRemoved(benchmark::State& state) {
    run_changed(state, {[](const std::string& song, size_t i) {
                            fs::create_directories(library().data / "aside");
                            fs::rename(song, library().data / "aside" / std::to_string(i));
                        },
                        [](const std::string& song, size_t i) {
                            fs::rename(library().data / "aside" / std::to_string(i), song);
                        }});
}
BENCHMARK(BM_UpdateHundredRemoved)->Unit(benchmark::kMillisecond);

void BM_UpdateHundredRenamed(benchmark::State& state) {
    run_changed(
        state,
        {[](const std::string& song, size_t) { fs::rename(song, beside(song, "Renamed ")); },
         [](const std::string& song, size_t) { fs::rename(beside(song, "Renamed "), song); }});
}
BENCHMARK(BM_UpdateHundredRenamed)->Unit(benchmark::kMillisecond);

void BM_UpdateHundredTagEdited(benchmark::State& state) {
    run_changed(state, {[](const std::string& song, size_t) { set_title(song, " edited"); },
                        [](const std::string& song, size_t) { set_title(song, ""); }});
}
BENCHMARK(BM_UpdateHundredTagEdited)->Unit(benchmark::kMillisecond);

// ---- The scan's own share: items from a fixed table, no file read ----------------------------
const std::u16string kTitle = u"Title", kArtist = u"Artist", kAlbum = u"Album";
const sa_format_record kFormat{0xF1AC, 1, 16, 0, 8000, 128000};
const sa_meta_item kItems[] = {
    {SA_ITEM_TEXT, 0, 0, 5, reinterpret_cast<intptr_t>(kTitle.c_str()), 0},
    {SA_ITEM_TEXT, 0, 0, 6, reinterpret_cast<intptr_t>(kArtist.c_str()), 0},
    {SA_ITEM_TEXT, 0, 0, 5, reinterpret_cast<intptr_t>(kAlbum.c_str()), 0},
    {SA_ITEM_RECORD, 0, 0, 16, reinterpret_cast<intptr_t>(&kFormat), 0},
    {SA_ITEM_NUMBER, 0, 0, 4, 50, 0},
};

intptr_t fake_start(const char*, const char16_t*, uint32_t) { return 1; }
const sa_meta_item* fake_get(intptr_t, int32_t key, int32_t variant) {
    if (variant != 4) return nullptr;
    switch (key) {
    case SA_IMETA_TITLE: return &kItems[0];
    case SA_IMETA_ARTIST: return &kItems[1];
    case SA_IMETA_ALBUM: return &kItems[2];
    case SA_IMETA_FORMAT: return &kItems[3];
    case SA_IMETA_DURATION: return &kItems[4];
    default: return nullptr;
    }
}
int32_t fake_select(intptr_t, int32_t, int32_t) { return 0; }
int32_t fake_end(intptr_t) { return 0; }
constexpr qn_scan_engine kFake{fake_start, fake_get, fake_select, fake_end};

void BM_RescanFakeEngine(benchmark::State& state) {
    library();
    open_database(true);
    qn_scan_set_engine(&kFake);
    file_clock clock;
    for (auto _ : state) {
        state.PauseTiming();
        // Every file read: no rows of an earlier run are kept.
        qn_sqlite3_exec(qn_get_music_db_connection(), "DELETE FROM SCAN_STATE_TABLE");
        state.ResumeTiming();
        clock.start();
        scan_once();
        clock.stop();
    }
    qn_scan_set_engine(nullptr);
    report(state, clock);
}
BENCHMARK(BM_RescanFakeEngine)->Unit(benchmark::kMillisecond);

}  // namespace
