// The scripted session of the null host (QN_SCRIPT=path of a file or a named pipe).
//
// One command a line; blank lines and lines starting with '#' are skipped. Positions are client
// pixels (360x480), times are milliseconds on the program's own tick (qn_get_tick_count), so a
// script keeps the pace of whatever clock the program runs on.
//
//   tap X Y [MS]              press at X,Y and release there MS later (default 80), on the
//                             press's time however late a busy loop takes the release
//   down X Y | move X Y | up X Y
//   drag X1 Y1 X2 Y2 [MS] [N] press at X1,Y1, N moves (default 8) spread over MS (default 300)
//                             to X2,Y2, release there; the messages carry the times the drag
//                             plans for them, however late a busy loop takes them
//   key VK down|up            a key by its virtual-key number (8 Backspace, 13 Enter, 27 Esc...)
//   press VK [MS]             key down, key up MS later (default 100)
//   hold VK MS [D] [I]        key held for MS with the keyboard's auto-repeat: key downs again
//                             from D ms (default 500) every I ms (default 40), then the key up
//   wait MS                   let MS pass
//   timeout MS                guard time of the waits below (default 30000)
//   wait_log TEXT             until a log record containing TEXT appears; records since the
//                             previous command finished count, so a line logged while the
//                             command before was running is not missed
//   settle MS [G]             until no frame has been shown and no input sent for MS (screen at
//                             rest), at most G ms (default 3000). A frame changing only the
//                             ambient rectangle (the playing icon's next picture, see
//                             qn_window_set_ambient_rect) does not count; nor is the screen at
//                             rest while the loop still has a change to draw or an animation to
//                             run, or a worker a list's rows or covers to hand it
//                             (qn_window_busy): that is waited for past G, up to the guard of
//                             the waits (timeout)
//   shot PATH                 the front buffer as a PNG (relative paths: below QN_SCRIPT_SHOTS,
//                             else the working directory); logs "script: shot PATH" when written
//   log TEXT                  logs "script: TEXT" (a marker for whoever reads the log)
//   quit                      asks for a clean power-off, as SIGTERM does
//
// A wait that runs out logs "script: timeout: <command>" and the script goes on. A named pipe
// stays open for more commands until the program ends; a file ends at its last line. Unknown
// commands are logged ("script: unknown: ...") and skipped.
#include "quarn/host/script.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kTag = "script";
constexpr size_t kLogHistory = 4096;  // records kept for wait_log

enum class op { message, wait, wait_log, settle, shot, log, timeout, quit };

struct step {
    op kind = op::message;
    qn_host_msg msg{};
    uint32_t ms = 0;
    std::string text;    // wait_log needle, shot path, log text
    uint32_t guard = 0;  // settle: the longest wait
    std::string source;  // the command line, for the log
    // A step of a drag after its press: its time runs on from the step before as the script
    // planned it, not from when the loop came to it, so a drag moves at its own speed however
    // late a busy loop takes its moves (a finger's speed does not depend on the machine's load).
    bool chained = false;
    // Run state.
    bool started = false;
    uint32_t since = 0;
};

struct script_state {
    std::mutex lock;  // guards steps, reader state
    std::deque<step> steps;
    std::atomic<bool> active{false};
    std::atomic<bool> quit{false};
    std::atomic<size_t> queued{0};  // steps waiting (the loop checks them at every tick)
    int stop_fd = -1;               // raised to end the reader's sleep
    std::thread reader;
    uint32_t guard_ms = 30000;
    std::string shot_dir;
    // The log seen so far: records with their sequence numbers, the oldest dropped first.
    std::mutex log_lock;
    std::deque<std::pair<uint64_t, std::string>> history;
    uint64_t next_seq = 0;
    uint64_t window_from = 0;  // records from here count for the current wait_log
    std::atomic<uint32_t> last_present{0};
    // When the last input went in: the screen is not at rest before what it starts was drawn.
    uint32_t last_input = 0;  // guarded by lock
    uint32_t planned = 0;     // the time of the last message, or of the end of a chained wait
};

script_state g_script;

intptr_t pack(int32_t x, int32_t y) {
    return intptr_t(uint32_t(uint16_t(int16_t(x))) | (uint32_t(uint16_t(int16_t(y))) << 16));
}

step message_step(uint32_t message, uintptr_t wparam, intptr_t lparam, const std::string& line) {
    step s;
    s.kind = op::message;
    s.msg = {message, wparam, lparam, 0};
    s.source = line;
    return s;
}

step wait_step(uint32_t ms, const std::string& line) {
    step s;
    s.kind = op::wait;
    s.ms = ms;
    s.source = line;
    return s;
}

// The rest of the line after the command word and one blank.
std::string rest_of(const std::string& line, const std::string& word) {
    size_t at = line.find(word);
    if (at == std::string::npos) return {};
    at += word.size();
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::string text = line.substr(at);
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// Parses one line into its steps; false for an unknown or malformed command.
bool parse(const std::string& line, std::vector<step>* out) {
    std::istringstream in(line);
    std::string word;
    if (!(in >> word) || word[0] == '#') return true;
    auto ints = [&in](std::vector<long>* v) {
        long n;
        while (in >> n) v->push_back(n);
    };
    std::vector<long> a;
    if (word == "tap") {
        ints(&a);
        if (a.size() < 2) return false;
        out->push_back(message_step(QN_WM_LBUTTONDOWN, 0, pack(a[0], a[1]), line));
        out->push_back(wait_step(uint32_t(a.size() > 2 ? a[2] : 80), line));
        out->push_back(message_step(QN_WM_LBUTTONUP, 0, pack(a[0], a[1]), line));
        // The release keeps its time after the press, however late the loop comes to it.
        (*out)[out->size() - 2].chained = (*out)[out->size() - 1].chained = true;
    } else if (word == "down" || word == "move" || word == "up") {
        ints(&a);
        if (a.size() < 2) return false;
        uint32_t m = word == "down" ? QN_WM_LBUTTONDOWN
                     : word == "move" ? QN_WM_MOUSEMOVE
                                      : QN_WM_LBUTTONUP;
        out->push_back(message_step(m, 0, pack(a[0], a[1]), line));
    } else if (word == "drag") {
        ints(&a);
        if (a.size() < 4) return false;
        long ms = a.size() > 4 ? a[4] : 300;
        long n = a.size() > 5 ? a[5] : 8;
        if (n < 1) n = 1;
        const size_t first = out->size();
        out->push_back(message_step(QN_WM_LBUTTONDOWN, 0, pack(a[0], a[1]), line));
        for (long i = 1; i <= n; ++i) {
            out->push_back(wait_step(uint32_t(ms / n), line));
            long x = a[0] + (a[2] - a[0]) * i / n;
            long y = a[1] + (a[3] - a[1]) * i / n;
            out->push_back(message_step(QN_WM_MOUSEMOVE, 0, pack(x, y), line));
        }
        out->push_back(message_step(QN_WM_LBUTTONUP, 0, pack(a[2], a[3]), line));
        for (size_t i = first + 1; i < out->size(); ++i) (*out)[i].chained = true;
    } else if (word == "key") {
        long vk;
        std::string dir;
        if (!(in >> vk >> dir) || (dir != "down" && dir != "up")) return false;
        out->push_back(message_step(dir == "down" ? QN_WM_KEYDOWN : QN_WM_KEYUP, uintptr_t(vk),
                                    1, line));
    } else if (word == "press") {
        ints(&a);
        if (a.empty()) return false;
        out->push_back(message_step(QN_WM_KEYDOWN, uintptr_t(a[0]), 1, line));
        out->push_back(wait_step(uint32_t(a.size() > 1 ? a[1] : 100), line));
        out->push_back(message_step(QN_WM_KEYUP, uintptr_t(a[0]), 1, line));
    } else if (word == "hold") {
        ints(&a);
        if (a.size() < 2) return false;
        const long total = a[1], delay = a.size() > 2 ? a[2] : 500,
                   every = a.size() > 3 && a[3] > 0 ? a[3] : 40;
        out->push_back(message_step(QN_WM_KEYDOWN, uintptr_t(a[0]), 1, line));
        long at = 0;
        for (long t = delay; t < total; t += every) {
            out->push_back(wait_step(uint32_t(t - at), line));
            out->push_back(message_step(QN_WM_KEYDOWN, uintptr_t(a[0]), 1, line));
            at = t;
        }
        out->push_back(wait_step(uint32_t(total - at), line));
        out->push_back(message_step(QN_WM_KEYUP, uintptr_t(a[0]), 1, line));
    } else if (word == "wait" || word == "settle" || word == "timeout") {
        ints(&a);
        if (a.empty()) return false;
        step s = wait_step(uint32_t(a[0]), line);
        s.kind = word == "wait" ? op::wait : word == "settle" ? op::settle : op::timeout;
        s.guard = uint32_t(a.size() > 1 ? a[1] : 3000);
        out->push_back(s);
    } else if (word == "wait_log" || word == "shot" || word == "log") {
        step s;
        s.kind = word == "wait_log" ? op::wait_log : word == "shot" ? op::shot : op::log;
        s.text = rest_of(line, word);
        s.source = line;
        if (s.text.empty()) return false;
        out->push_back(s);
    } else if (word == "quit") {
        step s;
        s.kind = op::quit;
        s.source = line;
        out->push_back(s);
    } else {
        return false;
    }
    return true;
}

void add_line(const std::string& line) {
    std::vector<step> parsed;
    if (!parse(line, &parsed)) {
        qn_log_warn(kTag, "unknown: %s\n", line.c_str());
        return;
    }
    {
        std::lock_guard<std::mutex> hold(g_script.lock);
        for (step& s : parsed) g_script.steps.push_back(std::move(s));
        g_script.queued.store(g_script.steps.size());
    }
    qn_window_wake();  // the loop may be asleep with nothing queued
}

// Reads the script until its end (a file) or the program's end (a pipe, held open for writing
// by this side too, so that it never reads as ended between two writers).
void read_script(std::string path) {
    struct stat st{};
    bool fifo = ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    int fd = ::open(path.c_str(), (fifo ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        qn_log_error(kTag, "cannot open %s\n", path.c_str());
        return;
    }
    std::string pending;
    char buffer[4096];
    while (!g_script.quit.load()) {
        // Asleep until a command comes or the stop signal does.
        pollfd p[2] = {{fd, POLLIN, 0}, {g_script.stop_fd, POLLIN, 0}};
        int ready = ::poll(p, g_script.stop_fd >= 0 ? 2 : 1, g_script.stop_fd >= 0 ? -1 : 100);
        if (ready <= 0 || !(p[0].revents & (POLLIN | POLLHUP))) continue;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) continue;
        if (n == 0) break;  // a file's end
        pending.append(buffer, size_t(n));
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            add_line(pending.substr(0, nl));
            pending.erase(0, nl + 1);
        }
    }
    if (!pending.empty()) add_line(pending);
    ::close(fd);
}

std::string shot_path(const std::string& given) {
    if (given.empty() || given[0] == '/' || g_script.shot_dir.empty()) return given;
    return g_script.shot_dir + "/" + given;
}

bool write_shot(const std::string& path) {
    const uint32_t* front = qn_window_get_front_buffer();
    if (!front) return false;
    const int32_t w = 360, h = 480;
    std::vector<uint32_t> opaque(front, front + size_t(w) * h);
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words in little-endian memory
    const std::string temp = path + ".part";
    if (!png_image_write_to_file(&image, temp.c_str(), 0, opaque.data(), w * 4, nullptr)) {
        std::remove(temp.c_str());
        return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

bool log_seen(const std::string& needle) {
    std::lock_guard<std::mutex> hold(g_script.log_lock);
    for (auto it = g_script.history.rbegin(); it != g_script.history.rend(); ++it) {
        if (it->first < g_script.window_from) break;
        if (it->second.find(needle) != std::string::npos) return true;
    }
    return false;
}

// The current step is finished: what is logged from now on counts for the next wait_log.
void finish_front() {
    g_script.steps.pop_front();
    g_script.queued.store(g_script.steps.size());
    std::lock_guard<std::mutex> hold(g_script.log_lock);
    g_script.window_from = g_script.next_seq;
}

}  // namespace

void qn_script_start(void) {
    const char* path = std::getenv("QN_SCRIPT");
    if (!path || !*path || g_script.active.load()) return;
    const char* shots = std::getenv("QN_SCRIPT_SHOTS");
    g_script.shot_dir = shots ? shots : "";
    g_script.quit = false;
    g_script.guard_ms = 30000;
    g_script.last_present = qn_get_tick_count();
    g_script.stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    g_script.active = true;
    g_script.reader = std::thread(read_script, std::string(path));
    qn_log_info(kTag, "reading %s\n", path);
}

void qn_script_stop(void) {
    if (!g_script.active.load()) return;
    g_script.quit = true;
    if (g_script.stop_fd >= 0) {
        const uint64_t one = 1;
        if (::write(g_script.stop_fd, &one, sizeof one) < 0) {
            // Full counter: the reader is already woken.
        }
    }
    if (g_script.reader.joinable()) g_script.reader.join();
    if (g_script.stop_fd >= 0) ::close(g_script.stop_fd);
    g_script.stop_fd = -1;
    std::lock_guard<std::mutex> hold(g_script.lock);
    g_script.steps.clear();
    g_script.queued = 0;
    g_script.active = false;
}

void qn_script_note_log(const char* record, size_t length) {
    if (!g_script.active.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> hold(g_script.log_lock);
    g_script.history.emplace_back(g_script.next_seq++, std::string(record, length));
    if (g_script.history.size() > kLogHistory) g_script.history.pop_front();
}

namespace {

std::vector<uint32_t> g_shown;        // the frame shown last (GUI thread)
int32_t g_ambient[4] = {0, 0, 0, 0};  // x, y, w, h (GUI thread)
int32_t g_moved[4] = {0, 0, 0, 0};    // the box of the last change that counted

bool ambient(int32_t x, int32_t y) {
    return x >= g_ambient[0] && x < g_ambient[0] + g_ambient[2] && y >= g_ambient[1] &&
           y < g_ambient[1] + g_ambient[3];
}

// Whether the frame moves the screen: it changes a pixel outside the ambient rectangle, or it is
// shown again unchanged (a screen that keeps presenting is taken as busy). A frame changed only
// in the playing icon leaves the screen at rest.
bool moved(const uint32_t* front, int32_t width, int32_t height) {
    const size_t n = size_t(width) * size_t(height);
    if (g_shown.size() != n) {
        g_shown.assign(front, front + n);
        return true;
    }
    int32_t x0 = width, y0 = height, x1 = -1, y1 = -1;
    bool icon = false;
    for (int32_t y = 0; y < height; ++y) {
        const size_t row = size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            if (front[row + x] == g_shown[row + x]) continue;
            if (ambient(x, y)) {
                icon = true;
                continue;
            }
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = y;
        }
    }
    std::memcpy(g_shown.data(), front, n * sizeof *front);
    if (x1 < 0) {
        if (icon) return false;
        g_moved[0] = g_moved[1] = g_moved[2] = g_moved[3] = -1;  // unchanged
        return true;
    }
    g_moved[0] = x0;
    g_moved[1] = y0;
    g_moved[2] = x1 - x0 + 1;
    g_moved[3] = y1 - y0 + 1;
    return true;
}

}  // namespace

void qn_window_set_ambient_rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    g_ambient[0] = x;
    g_ambient[1] = y;
    g_ambient[2] = w > 0 ? w : 0;
    g_ambient[3] = h > 0 ? h : 0;
}

void qn_script_note_present(const uint32_t* front, int32_t width, int32_t height) {
    if (!g_script.active.load(std::memory_order_relaxed)) return;
    if (front && width > 0 && height > 0 && !moved(front, width, height)) return;
    g_script.last_present = qn_get_tick_count();
}

bool qn_script_message_due(void) {
    if (!g_script.active.load(std::memory_order_relaxed) || g_script.queued.load() == 0)
        return false;
    std::lock_guard<std::mutex> hold(g_script.lock);
    const uint32_t now = qn_get_tick_count();
    uint32_t planned = g_script.planned;
    for (const step& s : g_script.steps) {
        // Only a chained step's time is known ahead: it runs on from the step before it.
        if (!s.chained) return false;
        if (s.kind == op::message) return true;
        if (s.kind != op::wait) return false;
        const uint32_t since = s.started ? s.since : planned;
        if (now - since < s.ms) return false;
        planned = since + s.ms;
    }
    return false;
}

bool qn_script_running(void) {
    return g_script.active.load(std::memory_order_relaxed) && g_script.queued.load() != 0;
}

bool qn_script_next(qn_host_msg* msg) {
    if (!g_script.active.load(std::memory_order_relaxed)) return false;
    std::unique_lock<std::mutex> hold(g_script.lock);
    while (!g_script.steps.empty()) {
        step& s = g_script.steps.front();
        const uint32_t now = qn_get_tick_count();
        if (!s.started) {
            s.started = true;
            s.since = s.chained ? g_script.planned : now;
        }
        const uint32_t elapsed = now - s.since;
        switch (s.kind) {
        case op::message:
            *msg = s.msg;
            msg->time = s.chained ? g_script.planned : now;
            g_script.planned = msg->time;
            g_script.last_input = now;
            finish_front();
            return true;
        case op::wait:
            if (elapsed < s.ms) return false;
            g_script.planned = s.since + s.ms;
            break;
        case op::timeout:
            g_script.guard_ms = s.ms;
            break;
        case op::wait_log:
            if (!log_seen(s.text)) {
                if (elapsed < g_script.guard_ms) return false;
                qn_log_warn(kTag, "timeout: %s\n", s.source.c_str());
            }
            break;
        case op::settle: {
            // A change already under way (logged, queued, drawn but not shown) is not rest, however
            // long the last frame is past: on a busy machine the loop may come here before it.
            // The guard is for a screen that keeps changing by itself (a moving time, a spinner);
            // work under way ends by itself, so it is waited for up to the waits' guard however
            // slowly a loaded machine does it.
            const bool busy = qn_window_busy() != 0;
            if (now - g_script.last_present.load() < s.ms || now - g_script.last_input < s.ms ||
                busy) {
                if (elapsed < s.guard || (busy && elapsed < g_script.guard_ms)) return false;
                qn_log_debug(kTag, "settle %u ended by its guard; the last change at %d,%d %dx%d\n",
                             unsigned(s.ms), g_moved[0], g_moved[1], g_moved[2], g_moved[3]);
            }
            break;
        }
        case op::shot: {
            const std::string path = shot_path(s.text);
            if (write_shot(path)) qn_log_info(kTag, "shot %s\n", path.c_str());
            else qn_log_error(kTag, "shot failed: %s\n", path.c_str());
            break;
        }
        case op::log:
            qn_log_info(kTag, "%s\n", s.text.c_str());
            break;
        case op::quit:
            qn_log_info(kTag, "quit\n");
            std::raise(SIGTERM);
            break;
        }
        finish_front();
    }
    return false;
}
