// The download manager against the loopback server: the resume file and the final names, resumed
// downloads whether the server honours a range or not, the MD5 check before the target is
// replaced, failed probes and transfers, one-shot managers, the newest-only option, the events'
// value and pointer rules, and commands from another thread while a transfer runs.
#include <cjson/cJSON.h>

#include <fstream>

#include "online/md5/md5.h"
#include "tests/online/download/download_fixture.h"

namespace {

using dl_test::DownloadTest;
using dl_test::eventually;
using dl_test::recorder;
using dl_test::record_event;
using dl_test::task;

// Drives whole downloads through the manager and then checks three sides: the events it sent, the
// files left on disk and the requests the server saw. Most tests go through `run`, which starts
// one task, waits until `ended` holds for some event, destroys the manager and returns what was
// recorded. DL_ERR_LINK and DL_ERR_STORAGE don't count as an end there, since a failed probe sends
// DL_ERR_LINK with another error after it. The recorder is shared by the whole process, so it is
// cleared before each manager is made.
bool ended(const dl_test::event& e) {
    return e.code == DL_NC_FINISHED ||
           (e.code == DL_NC_ERROR && e.value != DL_ERR_LINK && e.value != DL_ERR_STORAGE);
}

// Runs one task on a long-lived manager until it finished or failed; answers the events but
// progress reports.
std::vector<dl_test::event> run(const qn_download_task& t, void* user = nullptr) {
    // The recorder must know the same user data as the manager: with it the event's value is read
    // as a pointer to a result, without it as a plain number.
    recorder::get().clear(user);
    qn_download_manager* m = qn_download_create();
    EXPECT_NE(m, nullptr);
    qn_download_control(m, QN_DL_CMD_CALLBACK, record_event, user);
    EXPECT_EQ(qn_download_start(m, &t), 0);
    EXPECT_TRUE(eventually([] {
        for (const auto& e : recorder::get().taken())
            if (ended(e)) return true;
        return false;
    }));
    // Destroying joins the worker, so no event can arrive afterwards. The events are read again
    // below to include those sent after the one that ended the wait, such as a wrong completion
    // following an error.
    qn_download_destroy(m);
    std::vector<dl_test::event> out;
    for (const auto& e : recorder::get().taken())
        if (e.code != DL_NC_PROGRESS) out.push_back(e);
    return out;
}

std::string header_of(const std::string& line, const char* name) {
    cJSON* record = cJSON_Parse(line.c_str());
    const cJSON* value = cJSON_GetObjectItem(cJSON_GetObjectItem(record, "headers"), name);
    std::string out = cJSON_IsString(value) ? value->valuestring : "<none>";
    cJSON_Delete(record);
    return out;
}

std::string md5_of(const std::string& text) {
    // 32 hex digits and the closing zero.
    char hex[33];
    md5_string_hex(text.c_str(), hex);
    return hex;
}

std::string upper(std::string text) {
    // toupper is undefined for negative values, which a plain char may have.
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

TEST_F(DownloadTest, TargetIsWrittenThroughItsResumeFileAndNeverOverwrittenUnasked) {
    const std::string list = dl_test::bytes(50000);
    serve("radio.txt", list);
    start_server();
    // The task holds bare pointers, so the url string has to stay alive as long as the run.
    const std::string u = url("/radio.txt");

    // Drive z: is the res/MIREL folder of the temporary tree, and b: in the next test is usr.
    auto events = run(task(u.c_str(), u"z:\\radio.txt"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, DL_NC_FINISHED);
    EXPECT_EQ(events[0].value, 1) << "the completed count";
    EXPECT_EQ(events[0].text, u) << "the url as pointer without user data";
    EXPECT_EQ(root_.read("res/MIREL/radio.txt"), list);
    // The resume file sits beside the target, with the dot turned into an underscore: radio.txt
    // gives radio_txt.fdl. It is gone after success.
    EXPECT_FALSE(std::filesystem::exists(root_.path("res/MIREL/radio_txt.fdl")));
    bool progress_names_url = false;
    // `run` leaves out progress events, so they are looked up in the recorder itself.
    for (const auto& e : recorder::get().taken())
        progress_names_url |= e.code == DL_NC_PROGRESS && e.text == u;
    EXPECT_TRUE(progress_names_url);

    // Without overwrite an existing target stays; the new file takes the first free number.
    root_.write("res/MIREL/radio.txt", "old list");
    events = run(task(u.c_str(), u"z:\\radio.txt"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(root_.read("res/MIREL/radio.txt"), "old list");
    EXPECT_EQ(root_.read("res/MIREL/radio(1).txt"), list);

    events = run(task(u.c_str(), u"z:\\radio.txt", 1));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(root_.read("res/MIREL/radio.txt"), list) << "overwrite replaces the target";
    EXPECT_FALSE(std::filesystem::exists(root_.path("res/MIREL/radio(2).txt")));
}

TEST_F(DownloadTest, EventsCarryTheResultAndUserDataWhenUserDataIsSet) {
    serve("cover.jpg", dl_test::bytes(3000));
    start_server(R"([{"path": "/moved", "status": 302,
                     "headers": {"Location": "http://127.0.0.1:{port}/cover.jpg"}}])");
    const std::string u = url("/moved");
    // Only the address matters; the manager hands it back in its events.
    int user = 0;
    auto events = run(task(u.c_str(), u"b:\\art\\cover.jpg"), &user);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, DL_NC_FINISHED);
    EXPECT_EQ(events[0].pointer, &user);
    // The result names the url that was asked for, not the one the redirect led to.
    EXPECT_EQ(events[0].text, u) << "the result's url";
    EXPECT_EQ(events[0].path, u"b:\\art\\cover.jpg") << "the result's final path";
    EXPECT_EQ(root_.read("usr/art/cover.jpg"), dl_test::bytes(3000)) << "redirect followed";
}

TEST_F(DownloadTest, InterruptedDownloadResumesToTheOriginalBytes) {
    const std::string file = dl_test::bytes(300000);
    serve("list.bin", file);
    start_server(R"([{"path": "/cut/list.bin", "body_file": "list.bin", "cut_after": 100000},
                    {"path": "/whole/list.bin", "body_file": "list.bin"}])");
    // Each row leaves a resume file behind, runs the task again and checks both the bytes and the
    // range that was asked for.
    struct row {
        const char* what;
        const char* second_path;
        const char* stale_resume;  // bytes left in the resume file before the first run, or null
        const char* range;         // the Range the resumed transfer sends
    };
    // 400000 bytes cannot be the start of a 300000 byte file, so this resume file has to be given
    // up and the transfer begun at 0.
    const std::string longer(400000, 'x');
    const row rows[] = {
        {"the server answers the range", "/list.bin", nullptr, "bytes=100000-"},
        {"the server ignores the range", "/whole/list.bin", nullptr, "bytes=100000-"},
        {"a resume file longer than the file", "/list.bin", longer.c_str(), "bytes=0-"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Both files are removed first, so that no row resumes from or collides with the one
        // before.
        std::filesystem::remove(root_.path("res/MIREL/list.bin"));
        std::filesystem::remove(root_.path("res/MIREL/list_bin.fdl"));
        if (r.stale_resume != nullptr) {
            root_.write("res/MIREL/list_bin.fdl", r.stale_resume);
        } else {
            const std::string cut = url("/cut/list.bin");
            auto events = run(task(cut.c_str(), u"z:\\list.bin"));
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].code, DL_NC_ERROR);
            EXPECT_EQ(events[0].value, DL_ERR_TRANSFER + 18) << "libcurl's partial file";
            EXPECT_EQ(std::filesystem::file_size(root_.path("res/MIREL/list_bin.fdl")), 100000u);
            EXPECT_FALSE(std::filesystem::exists(root_.path("res/MIREL/list.bin")));
        }
        // The second url differs from the cut one while the target stays the same: the resume file
        // is found by the target's path, not by the url.
        const std::string second = url(r.second_path);
        auto events = run(task(second.c_str(), u"z:\\list.bin"));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, DL_NC_FINISHED);
        // Compared inside EXPECT_TRUE so that a failure doesn't print 300000 bytes. In the row
        // where the range is ignored the whole file arrives again; appending it to the 100000
        // bytes kept would give 400000.
        EXPECT_TRUE(root_.read("res/MIREL/list.bin") == file) << "the original bytes";
        const auto requests = server_->requests();
        ASSERT_FALSE(requests.empty());
        // The probe comes first, so the last request is the transfer. 100000 bytes on disk are
        // offsets 0 to 99999, and the range starts at the next one.
        EXPECT_EQ(header_of(requests.back(), "Range"), r.range);
    }
}

TEST_F(DownloadTest, OnlyAVerifiedDownloadReplacesTheTarget) {
    const std::string list = "cn,Station,http://s.invalid/\n";
    serve("radio.txt", list);
    start_server();
    const std::string u = url("/radio.txt");
    struct row {
        const char* what;
        std::string md5;
        std::vector<int32_t> values;  // of the events: the completed count or the error code
        std::string target;
    };
    // Digests are compared as text, case included: the right digest in capitals is a mismatch.
    // Callers have to pass lower case.
    const row rows[] = {
        {"matching digest", md5_of(list), {1}, list},
        {"other digest", md5_of("something else"), {DL_ERR_MD5}, "old list"},
        {"the digest in upper case", upper(md5_of(list)), {DL_ERR_MD5}, "old list"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Restored for each row, as the first one replaces it with the download.
        root_.write("res/MIREL/radio.txt", "old list");
        auto events = run(task(u.c_str(), u"z:\\radio.txt", 1, r.md5.c_str()));
        std::vector<int32_t> values;
        for (const auto& e : events) values.push_back(int32_t(e.value));
        // The list must hold exactly one value, so an error followed by a completion would fail
        // too.
        EXPECT_EQ(values, r.values) << "a mismatch sends no completion";
        EXPECT_EQ(root_.read("res/MIREL/radio.txt"), r.target);
        // The resume file is gone after a mismatch as well, so the next attempt doesn't build on
        // bytes that failed the check.
        EXPECT_FALSE(std::filesystem::exists(root_.path("res/MIREL/radio_txt.fdl")));
    }
}

TEST_F(DownloadTest, FailedProbeLeavesTheTargetUntouched) {
    start_server();
    struct row {
        const char* what;
        std::string url;
        std::vector<int32_t> errors;
    };
    // A missing file gives two errors, first the link and then the missing size. The other scheme
    // gives only the second.
    const row rows[] = {
        {"a missing file", url("/gone.txt"), {DL_ERR_LINK, DL_ERR_NO_SIZE}},
        {"a scheme other than http and https", "file:///etc/hostname", {DL_ERR_NO_SIZE}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Overwrite is asked for below, so only the failed probe keeps this file in place.
        root_.write("res/MIREL/gone.txt", "kept");
        auto events = run(task(r.url.c_str(), u"z:\\gone.txt", 1));
        std::vector<int32_t> errors;
        for (const auto& e : events) {
            EXPECT_EQ(e.code, DL_NC_ERROR);
            EXPECT_EQ(e.text, r.url);
            errors.push_back(int32_t(e.value));
        }
        EXPECT_EQ(errors, r.errors);
        EXPECT_EQ(root_.read("res/MIREL/gone.txt"), "kept");
        EXPECT_FALSE(std::filesystem::exists(root_.path("res/MIREL/gone_txt.fdl")));
    }
}

TEST_F(DownloadTest, RefusedTasks) {
    start_server();
    const std::string u = url("/a.txt");
    // `answer` is what the start returns, `errors` what the callback saw. Malformed tasks answer
    // -1 without an event; a path without storage answers 1 and sends DL_ERR_STORAGE.
    struct row {
        const char* what;
        const char* url;
        const char16_t* path;
        int32_t answer;
        std::vector<int32_t> errors;
    };
    const row rows[] = {
        {"no url", nullptr, u"z:\\a.txt", -1, {}},
        {"empty path", u.c_str(), u"", -1, {}},
        {"no extension", u.c_str(), u"z:\\radio", -1, {}},
        {"a dot only in the folder", u.c_str(), u"z:\\v1.2\\radio", -1, {}},
        {"no storage", u.c_str(), u"c:\\absent\\a.txt", 1, {DL_ERR_STORAGE}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        recorder::get().clear();
        qn_download_manager* m = qn_download_create();
        ASSERT_NE(m, nullptr);
        qn_download_control(m, QN_DL_CMD_CALLBACK, record_event, nullptr);
        qn_download_task t = task(r.url, r.path);
        EXPECT_EQ(qn_download_start(m, &t), r.answer);
        std::vector<int32_t> errors;
        // Read right after the start returned, so the storage error must have been sent by then.
        for (const auto& e : recorder::get().taken()) errors.push_back(int32_t(e.value));
        EXPECT_EQ(errors, r.errors);
        qn_download_destroy(m);
    }
}

TEST_F(DownloadTest, OneShotManagersReleaseThemselves) {
    serve("list.bin", dl_test::bytes(200000));
    start_server(R"([{"path": "/cut/list.bin", "body_file": "list.bin", "cut_after": 1000}])");
    const std::string cut = url("/cut/list.bin");
    recorder::get().clear();
    qn_download_task t = task(cut.c_str(), u"z:\\list.bin");
    // The pointer is only compared with null: the manager frees itself when its work ends, so it
    // must not be kept or destroyed here.
    EXPECT_NE(qn_download_run_once(&t, 1, record_event, nullptr), nullptr);
    EXPECT_TRUE(recorder::get().wait_for(DL_NC_ERROR));
    // The error event comes before the manager is gone, so its end is awaited separately.
    EXPECT_TRUE(eventually([] { return qn_download_live_count() == 0; }));
    EXPECT_EQ(recorder::get().codes(), std::vector<int32_t>{DL_NC_ERROR}) << "no completion";

    // A refused start leaves a manager without work: it ends by itself.
    qn_download_task bad = task(cut.c_str(), u"z:\\list");
    // The path has no extension, so the start is refused and the caller gets null.
    EXPECT_EQ(qn_download_run_once(&bad, 1), nullptr);
    EXPECT_TRUE(eventually([] { return qn_download_live_count() == 0; }));
}

TEST_F(DownloadTest, WithTheOptionOnlyTheNewestTaskWaits) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) serve(name, name);
    start_server();
    recorder::get().clear();
    qn_download_manager* m = qn_download_create();
    ASSERT_NE(m, nullptr);
    qn_download_control(m, QN_DL_CMD_CALLBACK, record_event, nullptr);
    // Set before the first start, so that it already applies when the second task is added.
    qn_download_control(m, QN_DL_CMD_OPTION, 1);
    const std::string urls[] = {url("/a.txt"), url("/b.txt"), url("/c.txt")};
    const char16_t* targets[] = {u"z:\\a.txt", u"z:\\b.txt", u"z:\\c.txt"};
    for (int i = 0; i < 3; ++i) {
        qn_download_task t = task(urls[i].c_str(), targets[i]);
        // Without start_now a task only waits, which gives the next one the chance to replace it:
        // b.txt pushes out a.txt, and c.txt pushes out b.txt.
        t.start_now = 0;
        ASSERT_EQ(qn_download_start(m, &t), 0);
    }
    EXPECT_TRUE(recorder::get().wait_for(DL_NC_FINISHED));
    qn_download_destroy(m);
    EXPECT_EQ(root_.read("res/MIREL/c.txt"), "c.txt");
    EXPECT_FALSE(std::filesystem::exists(root_.path("res/MIREL/a.txt")));
    EXPECT_FALSE(std::filesystem::exists(root_.path("res/MIREL/b.txt")));
    // The replaced tasks must not have reached the server at all, not even with a probe.
    for (const std::string& line : server_->requests())
        EXPECT_EQ(line.find("/c.txt") != std::string::npos, true) << line;
}

TEST_F(DownloadTest, CommandsAndDestroyFromAnotherThreadMidTransfer) {
    const std::string file = dl_test::bytes(6 << 20);
    serve("big.bin", file);
    start_server();
    const std::string u = url("/big.bin");
    recorder::get().clear();
    qn_download_manager* m = qn_download_create();
    ASSERT_NE(m, nullptr);
    qn_download_control(m, QN_DL_CMD_CALLBACK, record_event, nullptr);
    qn_download_task t = task(u.c_str(), u"z:\\big.bin");
    // About four seconds, time for the commands while it runs. libcurl reads up to about 1.6 MB
    // before its first wait, so the file is several times that.
    t.rate_limit = 1500000;
    ASSERT_EQ(qn_download_start(m, &t), 0);

    // The commands come from a second thread while the worker is busy with the transfer. The wait
    // for a non-empty resume file makes sure that it has really begun.
    std::thread other([&] {
        const auto fdl = root_.path("res/MIREL/big_bin.fdl");
        EXPECT_TRUE(eventually([&] {
            return std::filesystem::exists(fdl) && std::filesystem::file_size(fdl) > 0;
        })) << "the bytes go to the resume file first";
        double progress = -1;
        EXPECT_EQ(qn_download_control(m, QN_DL_CMD_PROGRESS, u.c_str(), &progress), 0);
        EXPECT_GE(progress, 0.0);
        EXPECT_LT(progress, 1.0);
        // Commands find their task by its url, so an unknown url answers -1.
        EXPECT_EQ(qn_download_control(m, QN_DL_CMD_PROGRESS, "http://other.invalid/", &progress), -1);
        EXPECT_EQ(qn_download_control(m, QN_DL_CMD_PAUSE, u.c_str()), 0);
        // Pause and resume are not idempotent: repeating either one answers -1, which tells the
        // caller that nothing changed.
        EXPECT_EQ(qn_download_control(m, QN_DL_CMD_PAUSE, u.c_str()), -1) << "already paused";
        EXPECT_EQ(qn_download_control(m, QN_DL_CMD_RESUME, u.c_str()), 0);
        EXPECT_EQ(qn_download_control(m, QN_DL_CMD_RESUME, u.c_str()), -1) << "not paused";
        EXPECT_EQ(qn_download_control(m, QN_DL_CMD_SET_MD5, u.c_str(), "00"), 0);
        int32_t state = -1;
        EXPECT_EQ(qn_download_control(m, QN_DL_CMD_STATE, &state), 0);
        EXPECT_EQ(state, 1);
        EXPECT_EQ(qn_download_control(m, 42), -1) << "unknown command";
        // Destroying in mid-transfer stops the worker; `m` must not be used after this, on either
        // thread.
        qn_download_destroy(m);
    });
    other.join();
    // Progress events are left out of the codes, so an empty list means neither a completion nor
    // an error was sent.
    EXPECT_EQ(recorder::get().codes(), std::vector<int32_t>{}) << "stopped, not finished";
    const auto fdl = root_.path("res/MIREL/big_bin.fdl");
    ASSERT_TRUE(std::filesystem::exists(fdl)) << "kept for a later resume";
    // Shorter than the whole file, which proves that the destroy cut the transfer off and did not
    // wait for its end.
    EXPECT_LT(std::filesystem::file_size(fdl), file.size());
}

TEST_F(DownloadTest, OpenDescriptorsStayFlatOverRepeatedRuns) {
    serve("a.txt", dl_test::bytes(20000));
    start_server();
    const std::string u = url("/a.txt");
    run(task(u.c_str(), u"z:\\a.txt", 1));  // libcurl's first use opens what it keeps
    // Taken after the warm-up run, so what libcurl keeps open is part of the baseline and does not
    // look like a leak.
    const int32_t before = dl_test::settled_descriptor_count();
    for (int i = 0; i < 4; ++i) {
        auto events = run(task(u.c_str(), u"z:\\a.txt", 1));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, DL_NC_FINISHED);
    }
    // Each run's destroy has joined its worker, which closed its connection.
    EXPECT_TRUE(qn_test::no_more_descriptors(before));
}

}  // namespace
