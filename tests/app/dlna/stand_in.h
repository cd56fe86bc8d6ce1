// The stand-in renderer process (stand_in_renderer.py) driven from a test: it sends commands to
// the bridge, one connection each, and collects the bridge's reports.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/python.h"

// Handed to posix_spawnp so that the script inherits the test's environment.
extern char** environ;

namespace dlna_test {

// Owns the script's process and a pipe in each direction. Commands go out as lines, while a reader
// thread sorts the lines coming back into the fields under lock_ and wakes the waiting methods
// through cv_.
class StandIn {
public:
    StandIn() {
        const char* source = std::getenv("QN_SOURCE_DIR");
        // Without QN_SOURCE_DIR the path is relative to the working directory, two levels up.
        const std::string script =
            std::string(source ? source : "../..") + "/tests/app/dlna/stand_in_renderer.py";
        int to_child[2], from_child[2];
        // Close-on-exec leaves the child only the two copies made by dup2. If it also inherited
        // the write end of its own input, closing in_ would never give it end of input.
        if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
        posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
        // "-u" turns off Python's output buffering, so each line arrives when it is printed.
        std::vector<char*> args = {const_cast<char*>(qn_test::python3()), const_cast<char*>("-u"),
                                   const_cast<char*>(script.c_str()), nullptr};
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops the child's ends. While it held from_child[1], the reader would never
        // see end of file.
        close(to_child[0]);
        close(from_child[1]);
        in_ = to_child[1];
        out_ = from_child[0];
        // Must run before wait_line, since only this thread fills ready_.
        reader_ = std::thread([this] { read_lines(); });
        const std::string ready = wait_line("ready ", 60000);
        // "ready 4711" gives port 4711. With no such line in time the port stays 0, which the
        // fixtures check.
        if (!ready.empty()) report_port_ = std::stoi(ready);
    }
    ~StandIn() {
        if (in_ >= 0) close(in_);  // end of input ends the script
        if (pid_ > 0) {
            int status = 0;
            // Up to 200 waits of 10 ms, about two seconds, for the script to end by itself.
            for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // 0 means that it is still running. If the loop already collected it, this returns -1
            // and no signal is sent.
            if (waitpid(pid_, &status, WNOHANG) == 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
            }
        }
        // Joined after the process has ended, which closes the pipe and stops the reader. out_ is
        // closed last, because the reader uses it.
        if (reader_.joinable()) reader_.join();
        if (out_ >= 0) close(out_);
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    int report_port() const { return report_port_; }

    // Sends one command and answers what came back on its connection.
    std::string send(int port, const std::string& text) {
        size_t before;
        {
            std::lock_guard<std::mutex> hold(lock_);
            // Counted before the write, so even a very quick reply is seen as new. Commands must
            // come one at a time, as only the last reply is kept.
            before = replies_seen_;
        }
        const std::string line = "send " + std::to_string(port) + " " + text + "\n";
        if (write(in_, line.data(), line.size()) < 0) return "<write failed>";
        std::unique_lock<std::mutex> hold(lock_);
        cv_.wait_for(hold, std::chrono::seconds(15), [&] { return replies_seen_ > before; });
        // An empty string is a real, empty reply. The marker text means that none came within 15
        // seconds.
        return replies_seen_ > before ? last_reply_ : "<no reply line>";
    }

    // Reports received so far, oldest first.
    std::vector<std::string> reports() {
        std::lock_guard<std::mutex> hold(lock_);
        return reports_;
    }
    // Looks through all reports kept so far, so one that came before the call matches at once.
    bool wait_report(const std::string& text, int ms) {
        std::unique_lock<std::mutex> hold(lock_);
        return cv_.wait_for(hold, std::chrono::milliseconds(ms), [&] {
            for (const std::string& r : reports_)
                if (r == text) return true;
            return false;
        });
    }
    // The first report beginning with `prefix`, waiting up to `ms`; empty when none came.
    std::string wait_report_prefix(const std::string& prefix, int ms) {
        std::unique_lock<std::mutex> hold(lock_);
        std::string found;
        cv_.wait_for(hold, std::chrono::milliseconds(ms), [&] {
            for (const std::string& r : reports_)
                if (r.rfind(prefix, 0) == 0) {
                    found = r;
                    return true;
                }
            return false;
        });
        return found;
    }
    void clear_reports() {
        std::lock_guard<std::mutex> hold(lock_);
        reports_.clear();
    }

private:
    std::string wait_line(const std::string& prefix, int ms) {
        std::unique_lock<std::mutex> hold(lock_);
        cv_.wait_for(hold, std::chrono::milliseconds(ms), [&] { return !ready_.empty(); });
        return ready_.rfind(prefix, 0) == 0 ? ready_.substr(prefix.size()) : std::string();
    }
    // Keeps an unfinished line in `pending` across reads: "report pl" and then "ay\n" give one
    // line, "report play".
    void read_lines() {
        std::string pending;
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(out_, buffer, sizeof buffer);
            if (got <= 0) break;
            pending.append(buffer, size_t(got));
            size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                take(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
        std::lock_guard<std::mutex> hold(lock_);
        cv_.notify_all();
    }
    void take(const std::string& line) {
        std::lock_guard<std::mutex> hold(lock_);
        if (line.rfind("ready ", 0) == 0) {
            ready_ = line;
        } else if (line.rfind("report ", 0) == 0) {
            reports_.push_back(line.substr(7));
        } else if (line.rfind("reply", 0) == 0) {
            // "reply 37" gives "37" and "reply " gives an empty text. Without the blank the line
            // is kept whole.
            last_reply_ = line.rfind("reply ", 0) == 0 ? line.substr(6) : line;
            ++replies_seen_;
        }
        cv_.notify_all();
    }

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int report_port_ = 0;
    std::thread reader_;
    std::mutex lock_;
    std::condition_variable cv_;
    std::string ready_;
    std::string last_reply_;
    // A count rather than a comparison of texts, since two commands in a row may get the same
    // reply.
    size_t replies_seen_ = 0;
    std::vector<std::string> reports_;
};

}  // namespace dlna_test
