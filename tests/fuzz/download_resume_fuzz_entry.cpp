// Drives the download manager over a resume file and a server reply taken from the input: the
// resume offset, the size probe, the Range answer's check, the MD5 check and the final name.
#include "tests/fuzz/download_resume_fuzz_entry.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "online/download/download.h"
#include "quarn/fs/fs.h"
#include "tests/fuzz/loopback_reply.h"
#include "tests/fuzz/private_tree.h"

namespace {

const qn_fuzz::private_tree& tree() {
    static const qn_fuzz::private_tree made("qn_download_resume_fuzz");
    return made;
}

// The end of one download: finished, or an error.
struct ending {
    std::mutex lock;
    std::condition_variable changed;
    bool ended = false;
} g_end;

int32_t on_event(int32_t event, intptr_t, void*) {
    if (event == DL_NC_PROGRESS) return 0;
    std::lock_guard<std::mutex> hold(g_end.lock);
    g_end.ended = true;
    g_end.changed.notify_all();
    return 0;
}

}  // namespace

int qn_download_resume_fuzz_one(const uint8_t* data, size_t size) {
    if (size < 3 || !qn_fuzz::private_network()) return 0;
    const std::string folder = tree().drive_a("dl");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);

    const uint8_t options = data[0];
    size_t resume = size_t(data[1]) | size_t(data[2]) << 8;
    data += 3;
    size -= 3;
    if (resume > size) resume = size;
    std::ofstream(folder + "/song_flac.fdl", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(resume));
    if (options & 4) std::ofstream(folder + "/song.flac", std::ios::binary) << "taken";

    qn_fuzz::reply_server server(
        std::string(reinterpret_cast<const char*>(data) + resume, size - resume));
    if (!server.ok()) return 0;
    qn_download_manager* m = qn_download_create();
    if (!m) return 0;
    {
        std::lock_guard<std::mutex> hold(g_end.lock);
        g_end.ended = false;
    }
    qn_download_control(m, QN_DL_CMD_CALLBACK, on_event, static_cast<void*>(nullptr));
    const std::string url = server.url("/song.flac");
    qn_download_task task{};
    task.url = url.c_str();
    task.path = u"a:\\dl\\song.flac";
    // The MD5 of the empty file, or of "taken": a check that fails or passes on some inputs.
    task.md5 = (options & 1) ? ((options & 2) ? "d41d8cd98f00b204e9800998ecf8427e"
                                              : "bad841dbbeb7132a68b2c649f4a7b875")
                             : nullptr;
    task.start_now = 1;
    task.overwrite = (options & 8) ? 1 : 0;
    task.storage_check = 1;
    if (qn_download_start(m, &task) == 0) {
        // Bounded only against a hang: every download ends in an event.
        std::unique_lock<std::mutex> hold(g_end.lock);
        g_end.changed.wait_for(hold, std::chrono::seconds(30), [] { return g_end.ended; });
    }
    qn_download_destroy(m);
    return 0;
}
