/*
 * Runs the player binary as a child process on a scratch data tree and lets a test drive and watch
 * it. A tree stages the data and writes its settings and music; a player built on that tree takes
 * script lines through a named pipe and writes its output to a log file. Waits and counts read
 * that log again from its start and look past a byte offset, the cursor, which input actions and
 * successful waits move forward. The tree must be filled before the player that should see it, and
 * must outlive it, since the player keeps a reference to it. The image and text helpers at the end
 * judge what came out.
 */
#include "tests/journey/journey.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "quarn/guiservices/sys_data.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/private_loopback.h"
#include "tests/support/stage.h"

// POSIX leaves this declaration to the program. The player's constructor filters a copy of it,
// while the debugger in report_threads gets it as it is.
extern char** environ;

namespace qn_journey {

namespace {

// The value must be exactly "1": "0", "yes" or an empty value count as not set.
bool keep_trees() {
    const char* keep = std::getenv("QN_JOURNEY_KEEP");
    return keep && std::strcmp(keep, "1") == 0;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A plain picture for a cover: two colour bands, so a drawn cover is easy to see.
std::vector<uint8_t> cover_png(const fs::path& scratch) {
    qn_test::image img;
    img.width = img.height = 200;
    img.pixels.resize(200 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) img.pixels[y * 200 + x] = y < 100 ? 0xFFD04020u : 0xFF2040D0u;
    // The picture goes through a file because write_png takes a path; the file is removed once its
    // bytes are read. A failed write gives an empty vector, which write_music passes on without
    // failing.
    const fs::path p = scratch / "cover.png";
    if (!qn_test::write_png(p.string(), img)) return {};
    std::vector<uint8_t> bytes = file_bytes(p);
    fs::remove(p);
    return bytes;
}

// One song of the small library: `folder` is relative to the data tree's sys folder, `file` is the
// name inside it, and `frequency` sets the pitch of its tone.
struct song_row {
    const char* folder;
    const char* file;
    const char* title;
    const char* artist;
    const char* album;
    double frequency;
};

// The order matters: write_music gives row 0 the cover and the lyric and puts the CUE sheet beside
// row 5, and song_titles returns the titles in this order. The lyric, CUE sheet and playlist spell
// out file names by hand, so a renamed row must be changed there too.
constexpr song_row kSongs[] = {
    {"Music/Aria Vale/First Light", "01 Morning Road.flac", "Morning Road", "Aria Vale",
     "First Light", 330.0},
    {"Music/Aria Vale/First Light", "02 Paper Boats.flac", "Paper Boats", "Aria Vale",
     "First Light", 392.0},
    {"Music/Aria Vale/First Light", "03 Salt Wind.flac", "Salt Wind", "Aria Vale", "First Light",
     440.0},
    {"Music/Brass Harbour/Low Tide", "01 Anchor Song.flac", "Anchor Song", "Brass Harbour",
     "Low Tide", 494.0},
    {"Music/Brass Harbour/Low Tide", "02 Gull Dance.flac", "Gull Dance", "Brass Harbour",
     "Low Tide", 523.0},
    {"Music/Brass Harbour/Low Tide", "03 Night Ferry.flac", "Night Ferry", "Brass Harbour",
     "Low Tide", 587.0},
};

}  // namespace

tree::tree(const std::string& journey_name) {
    const std::string pattern_text = "/tmp/qn_journey_" + journey_name + "_XXXXXX";
    std::vector<char> pattern(pattern_text.begin(), pattern_text.end());
    // mkdtemp replaces the X's in place, so it needs a writable buffer that ends in a null, not
    // the string's own constant text.
    pattern.push_back('\0');
    const char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    root_ = made ? made : "/tmp";
    const char* shots = std::getenv("QN_JOURNEY_SHOTS");
    // An empty variable counts as unset here, and the pictures then go under the root.
    shots_ = shots && *shots ? fs::path(shots) : root_ / "shots";
    fs::create_directories(shots_);
    staged_ = qn_test::stage_data((root_ / "data").string());
    EXPECT_TRUE(staged_) << "staging the data tree failed";
    // Staging comes first because set_settings writes into a folder that it does not make itself.
    if (staged_) {
        EXPECT_TRUE(set_settings({{SYS_DATA_BACKLIGHT_TIMER, 0}}));
    }
}

// Reads the settings record, changes the given words and writes it back whole, so words set by an
// earlier call stay. An item that is unknown or not of the plain value kind returns false before
// the file is opened for writing, so the file keeps its old content and none of the call's items
// take effect.
bool tree::set_settings(std::initializer_list<std::pair<uint32_t, int32_t>> items) const {
    const fs::path file = root_ / "data" / "res" / "MIREL" / "user.ini";
    sys_data record;
    std::string bytes = read_file(file);
    // Only a file of exactly the record's size is taken over. A missing file reads as empty text,
    // so it too starts from the defaults, stamped with the current layout version.
    if (bytes.size() == SYS_DATA_BYTES) {
        std::memcpy(&record, bytes.data(), SYS_DATA_BYTES);
    } else {
        sys_data_default(&record);
        record.words[SYS_DATA_WORD_VERSION] = SYS_DATA_LAYOUT_VERSION;
    }
    for (const auto& [item, value] : items) {
        const qn_sys_data::item_desc* d = sys_data_item_desc(item);
        if (!d || d->kind != qn_sys_data::item_kind::value) return false;
        record.words[d->word] = value;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&record), SYS_DATA_BYTES);
    return bool(out);
}

tree::~tree() {
    // A failed journey keeps its tree: the player's logs and pictures tell what it met.
    if (keep_trees() || ::testing::Test::HasFailure()) {
        std::printf("journey tree kept: %s\n", root_.c_str());
        return;
    }
    std::error_code ignored;
    // The staged data goes in either case. With QN_JOURNEY_SHOTS set, the rest of the root stays,
    // the players' logs among it.
    fs::remove_all(root_ / "data", ignored);
    if (!std::getenv("QN_JOURNEY_SHOTS")) fs::remove_all(root_, ignored);
}

// Built on the first call and shared by later ones, so the reference stays valid until the program
// ends.
const std::vector<std::string>& tree::song_titles() {
    static const std::vector<std::string> titles = [] {
        std::vector<std::string> t;
        for (const song_row& s : kSongs) t.push_back(s.title);
        return t;
    }();
    return titles;
}

// Encodes each song by itself, since each has its own pitch; write_bulk_music copies one tone
// instead. `seconds` is the length of each song: the last lyric line stands at 16 seconds and the
// CUE sheet's second track starts at 10, so a shorter tone never reaches them. False when the tree
// was not staged or a song could not be written, with the songs before it left in place.
bool tree::write_music(double seconds) {
    if (!staged_) return false;
    const fs::path sys = root_ / "data" / "sys";
    const fs::path scratch = root_ / "scratch";
    fs::create_directories(scratch);
    const std::vector<uint8_t> cover = cover_png(scratch);
    std::map<double, fs::path> encoded;
    bool first = true;
    for (const song_row& s : kSongs) {
        const fs::path dir = sys / s.folder;
        fs::create_directories(dir);
        const fs::path p = dir / s.file;
        qn_test::tone_spec tone;
        tone.seconds = seconds;
        tone.frequency = s.frequency;
        tone.amplitude = 0.2;
        tone.rate = 22050;
        tone.channels = 1;
        if (!qn_test::write_tone(p.string(), "flac", tone)) return false;
        qn_test::media_tags tags;
        tags.title = s.title;
        tags.artist = s.artist;
        tags.album = s.album;
        tags.genre = "Folk";
        tags.year = 2021;
        // Only the first song gets the cover, so the library holds songs with and without one.
        if (first) tags.cover = cover;
        if (!qn_test::write_tags(p.string(), "flac", tags)) return false;
        first = false;
    }
    // The lyric of the first song, one line every four seconds.
    {
        // The lyric has the song's file name with another ending, in the same folder.
        std::ofstream lrc(sys / kSongs[0].folder / "01 Morning Road.lrc");
        lrc << "[ti:Morning Road]\n[ar:Aria Vale]\n";
        const char* lines[] = {"The road is long", "The morning wakes", "A lantern swings",
                               "The river bends", "We walk on home"};
        // The stamps run 00, 04, 08, 12 and 16. The minutes are fixed at 00, so i * 4 must stay
        // below 60.
        for (int i = 0; i < 5; ++i) {
            char stamp[16];
            std::snprintf(stamp, sizeof stamp, "[00:%02d.00]", i * 4);
            lrc << stamp << lines[i] << "\n";
        }
    }
    // A CUE sheet that splits the last song into two tracks.
    std::ofstream(sys / kSongs[5].folder / "Low Tide.cue")
        << "PERFORMER \"Brass Harbour\"\nTITLE \"Low Tide Live\"\n"
           "FILE \"03 Night Ferry.flac\" WAVE\n"
           "  TRACK 01 AUDIO\n    TITLE \"Ferry Out\"\n    INDEX 01 00:00:00\n"
           "  TRACK 02 AUDIO\n    TITLE \"Ferry Back\"\n    INDEX 01 00:10:00\n";
    // The entries are relative to the playlist's own folder, Music. The temporary stream closes at
    // the end of the statement, so the file is complete by the next one.
    std::ofstream(sys / "Music" / "evening.m3u")
        << "Aria Vale/First Light/02 Paper Boats.flac\nBrass Harbour/Low Tide/02 Gull Dance.flac\n";
    fs::create_directories(sys / "book");
    {
        std::ofstream book(sys / "book" / "Harbour Tales.txt");
        for (int i = 1; i <= 200; ++i) book << "Line " << i << " of the harbour tales.\n";
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return true;
}

// Works out a song's names from its index alone, so a journey can tell what to expect without
// reading the files. Ten songs make an album and five albums an artist, and album numbers run on
// across artists. Index 57 gives "Track 0058", 57 / 50 + 1 = "Artist 02", 57 / 10 + 1 = "Album
// 006" and the file "Artist 02/Album 006/08 Track 0058.flac".
tree::bulk_song tree::bulk_song_at(int i) {
    char title[32], artist[32], album[32], file[128];
    std::snprintf(title, sizeof title, "Track %04d", i + 1);
    std::snprintf(artist, sizeof artist, "Artist %02d", i / 50 + 1);
    std::snprintf(album, sizeof album, "Album %03d", i / 10 + 1);
    std::snprintf(file, sizeof file, "%s/%s/%02d %s.flac", artist, album, i % 10 + 1, title);
    return {title, artist, album, file};
}

// Encodes one tone and copies it for each song, so a large library costs one encoding plus a copy
// and a tagging per song. Nothing is removed first: a second call with fewer songs leaves the
// extra ones of the first.
bool tree::write_bulk_music(int songs, double seconds, double amplitude) {
    if (!staged_) return false;
    const fs::path music = root_ / "data" / "sys" / "Music";
    const fs::path scratch = root_ / "scratch";
    fs::create_directories(scratch);
    const fs::path tone_file = scratch / "tone.flac";
    qn_test::tone_spec tone;
    tone.seconds = seconds;
    tone.frequency = 440.0;
    tone.amplitude = amplitude;
    tone.rate = 22050;
    tone.channels = 1;
    if (!qn_test::write_tone(tone_file.string(), "flac", tone)) return false;
    for (int i = 0; i < songs; ++i) {
        const bulk_song s = bulk_song_at(i);
        const fs::path p = music / s.file;
        std::error_code ec;
        // An error here is not looked at, because the copy below then fails and returns false.
        fs::create_directories(p.parent_path(), ec);
        if (!fs::copy_file(tone_file, p, fs::copy_options::overwrite_existing, ec)) return false;
        qn_test::media_tags tags;
        tags.title = s.title;
        tags.artist = s.artist;
        tags.album = s.album;
        // Even indexes are Jazz and odd ones Rock, and the years repeat after thirty songs: index
        // 57 is Rock from 1990 + 27 = 2017.
        tags.genre = i % 2 ? "Rock" : "Jazz";
        tags.year = 1990 + i % 30;
        if (!qn_test::write_tags(p.string(), "flac", tags)) return false;
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return true;
}

// Makes the pipe, then the environment, then starts the process with its output going to the log.
// The files are named after the run, so two players alive on one tree need different names. A step
// that fails is recorded as a test failure rather than thrown.
player::player(const tree& t, const std::string& run_name) : tree_(t), name_(run_name) {
    fifo_ = t.root() / (run_name + ".script");
    log_path_ = t.root() / (run_name + ".log");
    // mkfifo fails on a path that exists, so the pipe of an earlier run with this name has to go
    // first.
    fs::remove(fifo_);
    if (mkfifo(fifo_.c_str(), 0600) != 0) {
        ADD_FAILURE() << "mkfifo " << fifo_;
        return;
    }
    // Read-write, so the open does not wait for the player and writes never meet a closed pipe.
    fd_ = ::open(fifo_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        ADD_FAILURE() << "open " << fifo_;
        return;
    }
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // These are set anew below, and a second entry of the same name would leave it open which
        // one the player reads. The "=" is part of the match, so a longer name with the same
        // beginning is not caught by it.
        for (const char* drop : {"QN_SCRIPT=", "QN_SCRIPT_SHOTS=", "QN_DATA_ROOT=", "QN_HOST="})
            if (entry.rfind(drop, 0) == 0) goto skip;
        env_text.push_back(entry);
    skip:;
    }
    env_text.push_back("QN_HOST=null");
    env_text.push_back("QN_SCRIPT=" + fifo_.string());
    env_text.push_back("QN_SCRIPT_SHOTS=" + t.shots().string());
    env_text.push_back("QN_DATA_ROOT=" + (t.root() / "data").string());
    // The pointers are taken only once env_text is complete: a later push_back could move the
    // strings and leave them dangling.
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order in the child: output 1 must be open on the log before 2 is
    // made a copy of it. Sharing one open file gives both a common write position, so errors and
    // normal output do not overwrite each other.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    char* args[] = {const_cast<char*>(QN_PLAYER_BINARY), nullptr};
    // posix_spawn returns an error number and may leave the pid unset, so -1 is stored by hand;
    // the other methods take a pid above 0 to mean a child still to be collected.
    if (posix_spawn(&pid_, QN_PLAYER_BINARY, &actions, nullptr, args, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_GT(pid_, 0) << "the player did not start";
    // The log is read through this one descriptor, so it stays readable even if its file is
    // removed during the run.
    log_fd_ = ::open(log_path_.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(log_fd_, 0) << "open " << log_path_;
}

// Ends a player that is still running and expects status 0; one that has to be killed gives -1 and
// fails the test. After an earlier quit or wait_exit there is no child left, and only the
// descriptors and the pipe are cleaned up.
player::~player() {
    if (pid_ > 0) {
        int status = quit();
        EXPECT_EQ(status, 0) << "the player did not end cleanly; its log: " << log_path_;
    }
    if (fd_ >= 0) ::close(fd_);
    if (log_fd_ >= 0) ::close(log_fd_);
    std::error_code ignored;
    fs::remove(fifo_, ignored);
}

namespace {

// The script's commands that act as a person does (quarn/host/script.cpp): input, and the
// power-off. Waits, settles, pictures and log markers only watch.
bool acts(const std::string& line) {
    // A line without a space is its own word, as "quit" is. A new input command must join the list
    // below, or send leaves the cursor where it was and later waits can match lines from before
    // the action.
    const std::string word = line.substr(0, line.find(' '));
    for (const char* input : {"tap", "down", "move", "up", "drag", "key", "press", "hold", "quit"})
        if (word == input) return true;
    return false;
}

// QN_JOURNEY_LATE_ACTIONS=<ms>: each action that begins a gesture or a key waits that long
// before it is sent, so whatever the actions before it caused is logged by then. A journey that
// waits after an action for a line from before it then fails every time instead of now and then.
int late_action_ms(const std::string& line) {
    // Read once per process, so changing the variable later has no effect. Text that is not a
    // number counts as 0, which turns the delay off.
    static const int ms = [] {
        const char* text = std::getenv("QN_JOURNEY_LATE_ACTIONS");
        return text ? std::atoi(text) : 0;
    }();
    if (ms <= 0) return 0;
    const std::string word = line.substr(0, line.find(' '));
    // The rest of a gesture or a held key keeps its pace: a pause there would make another one.
    if (word == "move" || word == "up" || (word == "key" && line.find(" up") != std::string::npos))
        return 0;
    return ms;
}

}  // namespace

// Writes one script line to the pipe. For an action the order is delay, mark, write: lines logged
// during the delay fall behind the cursor, and those the action causes come after it. Without an
// open pipe it does nothing, and the journey notices at its next wait.
void player::send(const std::string& line) {
    if (fd_ < 0) return;
    if (acts(line)) {
        if (const int ms = late_action_ms(line))
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        mark();
    }
    const std::string text = line + "\n";
    size_t done = 0;
    // A write may take only part of the text, so the rest is sent in further rounds.
    while (done < text.size()) {
        ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += size_t(n);
    }
}

// Reads the whole log from offset 0 on every call. pread leaves the descriptor's own position
// alone, and since the log only grows, a byte offset taken from one reading still fits the next.
std::string player::read_log() const {
    std::string text;
    if (log_fd_ < 0) return text;
    char buf[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(log_fd_, buf, sizeof buf, at);
        if (n <= 0) break;
        text.append(buf, size_t(n));
        at += n;
    }
    return text;
}

std::string player::log() const { return read_log(); }

void player::mark() { cursor_ = read_log().size(); }

// Counts matches from the cursor on without moving it. Each search resumes after the whole match,
// so "aa" is found twice in "aaaa"; for the same reason the needle must not be empty.
size_t player::count_since_mark(const std::string& needle) const {
    const std::string text = read_log();
    size_t count = 0;
    for (size_t at = text.find(needle, cursor_); at != std::string::npos;
         at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

bool player::wait_log(const std::string& needle, std::chrono::milliseconds limit) {
    return wait_log_any({needle}, limit) == 0;
}

// Returns the index of the needle that comes earliest in the log, not the first in the list. The
// cursor moves past that match's whole line, so a second match on the same line is skipped. On a
// timeout it returns -1 and the cursor stays.
int player::wait_log_any(const std::vector<std::string>& needles, std::chrono::milliseconds limit) {
    size_t end = 0;
    const int which = find_any(needles, cursor_, limit, &end);
    if (which >= 0) cursor_ = end;
    return which;
}

// Looks for each needle from the same cursor, so the lines may come in any order, and all of them
// share one time limit. Only when all are found does the cursor move, past the furthest one:
// matches ending at 120 and 80 leave it at 120.
bool player::wait_log_all(const std::vector<std::string>& needles,
                          std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    size_t last = cursor_;
    for (const std::string& needle : needles) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        size_t end = 0;
        // With no time left the limit becomes 0, and find_any still looks once, so a line already
        // logged is not missed.
        if (find_any({needle}, cursor_, std::max(left, std::chrono::milliseconds(0)), &end) < 0)
            return false;
        last = std::max(last, end);
    }
    cursor_ = last;
    return true;
}

// Starts at an offset the journey took itself, such as log().size() before an action, and leaves
// the cursor alone.
bool player::wait_log_since(size_t from, const std::string& needle,
                            std::chrono::milliseconds limit) {
    size_t end = 0;
    return find_any({needle}, from, limit, &end) >= 0;
}

// The search behind all the waits: reads the log every 20 milliseconds until a needle shows up,
// the time is over or the player has ended. It does not touch the cursor; `line_end` is set only
// on success.
int player::find_any(const std::vector<std::string>& needles, size_t from,
                     std::chrono::milliseconds limit, size_t* line_end) {
    const auto until = std::chrono::steady_clock::now() + limit;
    bool ended = false;
    for (;;) {
        const std::string text = read_log();
        size_t first = std::string::npos;
        int which = -1;
        for (size_t i = 0; i < needles.size(); ++i) {
            const size_t at = text.find(needles[i], from);
            // A missing needle gives npos, which is never smaller than `first`, so it cannot win.
            // Of two needles found at the same place, the one earlier in the list is kept.
            if (at < first) {
                first = at;
                which = int(i);
            }
        }
        if (which >= 0) {
            const size_t end = text.find('\n', first);
            *line_end = end == std::string::npos ? text.size() : end + 1;
            return which;
        }
        if (ended || std::chrono::steady_clock::now() > until) return -1;
        // This collects the child, so its status is kept for wait_exit and the pid is cleared, as
        // the number may now go to another process. The player may have logged more between the
        // reading above and its end, hence one more round.
        if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) {
            pid_ = -1;  // ended: one last look, then give up
            ended = true;
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

qn_test::image player::shot(const std::string& name, int settle_ms) {
    const std::string file = name_ + "_" + name + ".png";
    // The picture's own line is looked for from here, by a search of its own: whatever the
    // player logs while the picture waits for the screen to rest stays ahead of the cursor.
    const size_t from = read_log().size();
    // The script runs in order, so the picture is taken only after the settle has ended. Neither
    // command acts, so send does not move the cursor.
    send("settle " + std::to_string(settle_ms));
    send("shot " + file);
    qn_test::image img;
    size_t end = 0;
    if (find_any({"script: shot " + (tree_.shots() / file).string()}, from,
                 std::chrono::seconds(40), &end) < 0) {
        // A missing picture fails the test without stopping it; the caller gets an empty image,
        // for which the pixel helpers return -1.
        ADD_FAILURE() << "no picture " << file;
        report_threads();
        report_end();
        return img;
    }
    if (!qn_test::read_png((tree_.shots() / file).string(), &img)) ADD_FAILURE() << file;
    return img;
}

// A run that did not end cleanly: what the player wrote last (a sanitizer's report among it)
// goes to the test's output, since the scratch tree is removed with the test.
void player::report_end() const {
    const std::string text = read_log();
    size_t from = text.find("Sanitizer");
    if (from == std::string::npos) from = text.find("runtime error");
    if (from == std::string::npos) {
        from = text.size();
        for (int lines = 0; lines < 40 && from > 0; ++lines) from = text.rfind('\n', from - 1);
        if (from == std::string::npos) from = 0;
    } else {
        // Goes back to the start of the line that holds the match, so the report's first line is
        // printed whole.
        from = text.rfind('\n', from);
        from = from == std::string::npos ? 0 : from;
    }
    std::printf("--- the end of %s's log ---\n%s\n---\n", name_.c_str(),
                text.substr(from, 12000).c_str());
}

// A run that stopped answering: each of the player's threads with its state and where it
// sleeps in the kernel, so a stuck GUI thread and what it waits on show in the test's output.
void player::report_threads() const {
    if (pid_ <= 0) return;
    const fs::path tasks = fs::path("/proc") / std::to_string(pid_) / "task";
    std::error_code ec;
    std::printf("--- the threads of %s ---\n", name_.c_str());
    for (const auto& task : fs::directory_iterator(tasks, ec)) {
        const auto first_line = [&](const char* file) {
            std::ifstream in(task.path() / file);
            std::string line;
            std::getline(in, line);
            return line;
        };
        const std::string stat = first_line("stat");
        // A thread's name stands in parentheses in this line and may hold spaces or a ")" itself,
        // so the last ")" is the one to go by. In "1234 (gui) S 1" it is at 9, and the state
        // letter two places on, at 11.
        const size_t close = stat.rfind(')');
        const std::string state = close == std::string::npos ? "?" : stat.substr(close + 2, 1);
        std::printf("%s %s %s %s\n", task.path().filename().c_str(), first_line("comm").c_str(),
                    state.c_str(), first_line("wchan").c_str());
    }
    std::printf("---\n");
    struct stat st {};
    if (log_fd_ >= 0 && fstat(log_fd_, &st) == 0)
        std::printf("the log: %lld bytes%s\n", (long long)st.st_size,
                    st.st_nlink == 0 ? ", its file removed while the run lasted" : "");
    // Where each thread stands, when a debugger is at hand.
    if (stacks_shown_) return;
    // Set before the debugger starts, so a player with several missing pictures spends this time
    // only once.
    stacks_shown_ = true;
    const std::string pid_text = std::to_string(pid_);
    const char* args[] = {"gdb", "-p", pid_text.c_str(), "-batch", "-nx",
                          "-ex", "set print frame-arguments none",
                          "-ex", "thread apply all bt 30", nullptr};
    pid_t gdb = -1;
    // The debugger writes to the same output directly, so what printf still holds must go out
    // first to keep the order.
    std::fflush(stdout);
    if (posix_spawnp(&gdb, "gdb", nullptr, nullptr, const_cast<char**>(args), environ) == 0) {
        int status = 0;
        // Gives the debugger 3000 rounds of 20 milliseconds, about a minute. If it ended in time
        // it is already collected and the next waitpid returns -1; a 0 there means it still runs
        // and has to be killed.
        for (int i = 0; i < 3000 && waitpid(gdb, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (waitpid(gdb, &status, WNOHANG) == 0) {
            kill(gdb, SIGKILL);
            waitpid(gdb, &status, 0);
        }
    }
}

// Asks the script to settle and then to log a numbered marker, whose arrival shows that the settle
// is over. True only when the screen came to rest by itself, not when the marker is missing or the
// guard cut the settle short.
bool player::settle(int rest_ms, std::chrono::milliseconds limit) {
    static int count = 0;
    const std::string marker = "script: settled " + std::to_string(++count);
    // As a picture's: the settle's own lines are looked for from here and the cursor stays.
    const size_t from = read_log().size();
    send("settle " + std::to_string(rest_ms) + " " + std::to_string(limit.count()));
    // The script puts "script: " before what it logs, so that part is left off here but kept in
    // the text searched for.
    send("log " + marker.substr(std::strlen("script: ")));
    // The script's own guard ends the settle: this wait only needs to outlast it.
    size_t end = 0;
    if (find_any({marker}, from, limit + std::chrono::seconds(20), &end) < 0) return false;
    // Only the log between the request and its marker is checked, so the guard message of an
    // earlier settle does not count.
    const std::string text = read_log().substr(from, end - from);
    return text.find("ended by its guard") == std::string::npos;
}

// Waits for the end without asking for it; quit does the asking. Returns the exit code, or -1 for
// an end by a signal or a player killed at the limit. For a player already collected it answers
// from the kept status.
int player::wait_exit(std::chrono::seconds limit) {
    if (pid_ <= 0) return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            status_ = status;
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (code != 0) report_end();
            return code;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // After the kill this waitpid may block: it collects the child, so no zombie stays behind.
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
}

// Does not go through send, so it marks the log itself, as an action does.
void player::signal(int number) {
    mark();
    if (pid_ > 0) kill(pid_, number);
}

// For a player that has already ended nothing is sent, and the result is its earlier status.
int player::quit(std::chrono::seconds limit) {
    if (pid_ > 0) send("quit");
    return wait_exit(limit);
}

// Sets a variable for the length of a scope. A player copies the environment when it is
// constructed, so this must come before it. The old value is copied because setenv may invalidate
// the pointer from getenv.
scoped_env::scoped_env(const char* name, const char* value) : name_(name) {
    if (const char* was = std::getenv(name)) {
        had_ = true;
        was_ = was;
    }
    setenv(name, value, 1);
}

scoped_env::~scoped_env() {
    // A variable that was set but empty is restored as empty; one that was not set is removed
    // again.
    if (had_) setenv(name_.c_str(), was_.c_str(), 1);
    else unsetenv(name_.c_str());
}

// Counts the pixels that differ in colour inside the rectangle, leaving out the top byte of each.
// The rectangle is cut off at the right and bottom edges, but x and y must not be negative.
// Returns -1 for pictures of different size or without pixels, so a check for "no change" should
// compare with 0.
int changed_pixels(const qn_test::image& a, const qn_test::image& b, int x, int y, int w, int h) {
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) return -1;
    int n = 0;
    for (int r = y; r < y + h && r < a.height; ++r)
        for (int c = x; c < x + w && c < a.width; ++c)
            if ((a.pixels[r * a.width + c] ^ b.pixels[r * a.width + c]) & 0xFFFFFFu) ++n;
    return n;
}

int screen_change(const qn_test::image& a, const qn_test::image& b) {
    // Compares rows 32 to 479 over columns 0 to 359, so changes in the top 32 rows do not count.
    return changed_pixels(a, b, 0, 32, 360, 448);
}

// Takes the most frequent colour of the rectangle as its background and counts the rest: of 100
// pixels with 80, 15 and 5 of three colours, 20 are drawn. An area of one colour gives 0, whatever
// the colour, and a picture without pixels -1.
int drawn_pixels(const qn_test::image& img, int x, int y, int w, int h) {
    if (img.pixels.empty()) return -1;
    std::map<uint32_t, int> counts;
    int total = 0;
    for (int r = y; r < y + h && r < img.height; ++r)
        for (int c = x; c < x + w && c < img.width; ++c) {
            ++counts[img.pixels[r * img.width + c] & 0xFFFFFFu];
            ++total;
        }
    int most = 0;
    for (const auto& [colour, n] : counts) most = std::max(most, n);
    return total - most;
}

// A file that cannot be opened reads as empty text; set_settings relies on this for a missing
// settings file.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts the needle between the first `from` and the first `to` found from there on; -1 means one
// of them is missing, 0 that both are there without the needle. In "A x x B x", from "A" to "B",
// "x" counts 2.
int count_between(const std::string& log, const std::string& from, const std::string& to,
                  const std::string& needle) {
    const size_t begin = log.find(from);
    const size_t end = begin == std::string::npos ? begin : log.find(to, begin);
    if (end == std::string::npos) return -1;
    int n = 0;
    for (size_t at = log.find(needle, begin); at < end; at = log.find(needle, at + 1)) ++n;
    return n;
}

// Steps on by one character, so overlapping matches count: "aa" is found three times in "aaaa",
// where count_since_mark finds two.
int occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

}  // namespace qn_journey
