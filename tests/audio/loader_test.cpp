// The loader and the thin playback layer: which library is taken (only from the program's own
// folder), what a missing library or entry point leaves behind, and what the av_* calls ask of
// the engine (seen through the recording engine).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/recorder.h"

namespace {

// Tests the loader against library files and the av_* calls against a recording engine. The loader
// tests capture standard output, since message boxes and render errors are printed there, and
// compare it with the answer and the loaded state. The thin-layer tests install the recorder, make
// their calls, check what arrived and remove it again. The callbacks are plain functions without a
// context of their own, so they leave their results in globals, which a test clears before it
// counts lines.
std::vector<std::string> g_lines;
void keep_line(const char* line) { g_lines.push_back(line); }

struct load_case {
    const char* what;
    const char* name;
    int32_t answer;
    const char* message;  // the message box text, or null
};

// Each row loads, checks and unloads, so the next one starts with nothing loaded. A null message
// means that no box may appear at all.
TEST(Loader, AnswersAndMessagesByLibrary) {
    const load_case cases[] = {
        {"missing file", "./NoSuchEngine.dll", -1, "Load Orlo library failed."},
        {"an entry point missing", "./PartialEngine.dll", -2, "Get symbol sa_bio_done failed."},
        {"the engine", "./OrloMusicD.dll", 0, nullptr},
    };
    // Set before the loads and cleared after them, so that later tests do not inherit it.
    setenv("QN_AUDIO_SINK", "silent", 1);
    for (const load_case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        EXPECT_EQ(sa_library_load(c.name), c.answer);
        std::string out = testing::internal::GetCapturedStdout();
        if (c.message) {
            EXPECT_NE(out.find(std::string("message box: ") + c.message), std::string::npos) << out;
            EXPECT_EQ(sa_library_loaded(), 0);
        } else {
            EXPECT_EQ(out.find("message box"), std::string::npos) << out;
            EXPECT_EQ(sa_library_loaded(), 1);
            EXPECT_STREQ(sa_get_codec_name(5), "FLAC");
        }
        sa_library_unload();
    }
    unsetenv("QN_AUDIO_SINK");
}

TEST(Loader, NotLoadedAnswersFailureValues) {
    // An earlier test may have left the library loaded, so this one does not rely on the order of
    // running.
    sa_library_unload();
    EXPECT_EQ(av_get_state(), 0);
    EXPECT_EQ(sa_meta_start("file", u"a:\\x.flac", 0), 0);
    EXPECT_EQ(sa_control(SA_CTRL_PLAY, 0, nullptr), -1);
    EXPECT_EQ(sa_get_codec_name(5), nullptr);
    EXPECT_EQ(sa_bio_read(1, nullptr, 4), 0);
    int32_t error = 0;
    testing::internal::CaptureStdout();
    // A failed open answers 0, puts the reason in error and prints it. The variable starts at 0,
    // so the -1 must come from the call.
    EXPECT_EQ(av_open(u"a:\\x.flac", "file", nullptr, &error), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Render failed: err = -1"),
              std::string::npos);
    EXPECT_EQ(error, -1);
}

// A copy of the engine in the working directory is never the one loaded.
TEST(Loader, LibraryInWorkingDirectoryIsIgnored) {
    std::filesystem::path here = std::filesystem::current_path();
    // Found through the running program and not through the working directory, which is about to
    // change.
    std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/qn_planted_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // The planted file is a real engine under a name of its own, so a load that took it from the
    // working directory would succeed and fail the test.
    std::filesystem::copy_file(bin / "OrloMusicD.so", std::filesystem::path(pattern) / "Planted.so");
    ASSERT_EQ(chdir(pattern), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(sa_library_load("./Planted.dll"), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(sa_library_loaded(), 0);
    // Goes back before the folder is deleted, so the process is not left in a directory that no
    // longer exists.
    ASSERT_EQ(chdir(here.c_str()), 0);
    std::filesystem::remove_all(pattern);
}

// The option flags and the start go in; the flags and the end are what the render argument must
// then hold.
struct open_case {
    const char* what;
    int32_t option_flags;
    int32_t start;
    int32_t flags;
    int32_t end;
};

TEST(ThinLayer, OpenBuildsTheRenderArgument) {
    qn_audio_recorder_install();
    // The option flags are added to 0xA0: 0x8 gives 0xA8. A start of 1500 sets the lowest bit,
    // giving 0xA1, and turns the end from 0 to -1.
    const open_case cases[] = {
        {"from the beginning", 0, 0, 0xA0, 0},
        {"from a position", 0, 1500, 0xA1, -1},
        {"a user's step", 0x8, 0, 0xA8, 0},
    };
    for (const open_case& c : cases) {
        SCOPED_TRACE(c.what);
        av_render_options options{c.option_flags, c.start, 3};
        // 99 shows that a successful open writes 0 and does not just leave the variable alone.
        int32_t error = 99;
        EXPECT_NE(av_open(u"a:\\x.flac", "file", &options, &error), 0);
        EXPECT_EQ(error, 0);
        sa_render_arg arg = qn_audio_recorder_last_render();
        EXPECT_EQ(arg.flags, c.flags);
        EXPECT_EQ(arg.end, c.end);
        EXPECT_EQ(arg.track, 3);
        if (c.start) {
            EXPECT_EQ(arg.start, c.start);
        }
    }
    // The engine's own answer of -9 goes into error, while av_open itself answers 0. Null options
    // are accepted here.
    qn_audio_recorder_set_render_answer(-9);
    int32_t error = 0;
    EXPECT_EQ(av_open(u"a:\\x.flac", "file", nullptr, &error), 0);
    EXPECT_EQ(error, -9);
    qn_audio_recorder_remove();
}

TEST(ThinLayer, FadeAndGaplessReachTheEngine) {
    qn_audio_recorder_install();
    qn_audio_set_recorder(keep_line);
    // One av_set_fade call becomes three control codes in a fixed order. The third does not repeat
    // the given time: 3000 arrives as 300.
    struct fade_case {
        int32_t seek, track;
        std::vector<std::string> lines;
    } cases[] = {
        {0, 0, {"sa_control(529, 0, null)", "sa_control(530, 0, null)", "sa_control(531, 0, null)"}},
        {3000, 3000,
         {"sa_control(529, 3000, null)", "sa_control(530, 3000, null)", "sa_control(531, 300, null)"}},
    };
    for (const fade_case& c : cases) {
        // The lines pile up across calls, so they are cleared before each one that is compared.
        g_lines.clear();
        EXPECT_EQ(av_set_fade(c.seek, c.track), 0);
        EXPECT_EQ(g_lines, c.lines);
    }
    g_lines.clear();
    av_set_gapless(1);
    av_set_equalizer_enable(0);
    EXPECT_EQ(g_lines, (std::vector<std::string>{"sa_control(524, 1, null)",
                                                 "sa_equalizer_set_enable(0)"}));
    qn_audio_set_recorder(nullptr);
    qn_audio_recorder_remove();
}

int32_t g_seen_code = 0;
int32_t note_event(void*, int32_t code, int32_t, void*) {
    g_seen_code = code;
    return 0;
}

TEST(ThinLayer, RecorderInjectsEventsToTheRegisteredHandler) {
    qn_audio_recorder_install();
    // Without a registered handler an injected event answers -1. After av_set_notify it reaches
    // note_event, which stores the code.
    EXPECT_EQ(qn_audio_recorder_inject(SA_NC_EOS, 0, nullptr), -1);
    av_set_notify(note_event, nullptr);
    EXPECT_EQ(qn_audio_recorder_inject(SA_NC_EOS, 0, nullptr), 0);
    EXPECT_EQ(g_seen_code, SA_NC_EOS);
    qn_audio_recorder_remove();
}

}  // namespace
