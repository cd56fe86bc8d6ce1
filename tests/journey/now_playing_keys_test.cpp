// Two keys of now playing: each tap on the play-mode key shows the same mode on the key and in
// the status bar; the "more" menu stays open, with the new song, when the track changes.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/journey/journey.h"

namespace {

using qn_journey::changed_pixels;

constexpr int kModeKey[] = {16, 428, 44, 44};
constexpr int kBarMode[] = {226, 4, 24, 24};  // the status bar's play-mode icon, with slack
constexpr int kMenuTitle[] = {96, 92, 248, 26};
constexpr int kMenuRows[] = {0, 180, 360, 300};
// The key's pictures by play mode (in order, repeat one, shuffle, repeat all); the status bar's
// icon is matched against the same drawings at half their size, so a bar picture that draws
// another mode shows up.
constexpr const char* kKeyPictures[] = {"mode_order", "mode_single", "mode_random", "mode_loop"};

// Pixels that stand apart from the rectangle's background (its corner's colour).
bool ink(const qn_test::image& img, int x, int y, uint32_t bg) {
    const uint32_t p = img.pixels[size_t(y) * img.width + x];
    int d = 0;
    for (int s : {0, 8, 16}) d += std::abs(int((p >> s) & 0xFF) - int((bg >> s) & 0xFF));
    return d > 90;
}

// How well `picture` (its opaque pixels) covers the ink in the rectangle of the screen, at the
// best place inside it: shared pixels over all pixels of either (1 a perfect match).
double fit(const qn_test::image& screen, const int (&r)[4], const qn_test::image& picture) {
    const uint32_t bg = screen.pixels[size_t(r[1]) * screen.width + r[0]];
    double best = 0;
    for (int oy = 0; oy + picture.height <= r[3]; ++oy)
        for (int ox = 0; ox + picture.width <= r[2]; ++ox) {
            int both = 0, either = 0;
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    const bool a = (picture.pixels[size_t(y) * picture.width + x] >> 24) > 128;
                    const bool b = ink(screen, r[0] + ox + x, r[1] + oy + y, bg);
                    both += a && b;
                    either += a || b;
                }
            if (either) best = std::max(best, double(both) / either);
        }
    return best;
}

// The mode whose picture fits the rectangle best, -1 when none fits at all.
int shown_mode(const qn_test::image& screen, const int (&r)[4],
               const std::vector<qn_test::image>& pictures) {
    int mode = -1;
    double best = 0.3;
    for (size_t m = 0; m < pictures.size(); ++m)
        if (const double f = fit(screen, r, pictures[m]); f > best) best = f, mode = int(m);
    return mode;
}

// The picture at half its size (each 2x2 block's mean alpha).
qn_test::image half(const qn_test::image& in) {
    qn_test::image out;
    out.width = in.width / 2;
    out.height = in.height / 2;
    out.pixels.resize(size_t(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            uint32_t a = 0;
            for (int d : {0, 1})
                for (int e : {0, 1}) a += in.pixels[size_t(2 * y + d) * in.width + 2 * x + e] >> 24;
            out.pixels[size_t(y) * out.width + x] = (a / 4) << 24;
        }
    return out;
}

}  // namespace

TEST(Journey, NowPlayingKeys) {
    qn_journey::tree tree("now_playing_keys");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music(14.0));  // songs end while the journey lasts
    std::vector<qn_test::image> key_pictures(4), bar_pictures(4);
    for (int m = 0; m < 4; ++m) {
        ASSERT_TRUE(qn_test::read_png(
            tree.data(std::string("res/MIREL/quarn/theme1/play_plane/") + kKeyPictures[m] + ".png")
                .string(),
            &key_pictures[m]));
        bar_pictures[m] = half(key_pictures[m]);
    }
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_library(p));
    p.tap(120, qn_journey::kSongRowY[2]);  // Morning Road
    ASSERT_TRUE(p.wait_log("av player source change."));
    p.send(qn_journey::kToNowPlaying);
    p.send("wait 800");

    // In order, then repeat all, repeat one, shuffle, in order again and repeat all: key and bar
    // agree. Repeat all is left on, so the songs never run out while the journey waits for the
    // next one below (in order, the list's last song ends in silence, and a 14-second song may
    // well be over before a slow machine gets there).
    const int expected[] = {0, 3, 1, 2, 0, 3};
    for (int step = 0; step < 6; ++step) {
        if (step > 0) {
            p.tap(kModeKey[0] + 22, kModeKey[1] + 22);
            // The key changes at once, the status bar at its next refresh: the picture waits for
            // the bar's own line.
            ASSERT_TRUE(p.wait_log(" play mode " + std::to_string(expected[step])))
                << "step " << step;
        }
        qn_test::image s = p.shot("mode_" + std::to_string(step));
        // Between two of the short songs the player is briefly not playing and the bar hides its
        // mode icon; a picture that caught that moment is taken again once the next song plays.
        for (int again = 1; again <= 20 && shown_mode(s, kBarMode, bar_pictures) == -1; ++again) {
            p.send("wait 300");
            s = p.shot("mode_" + std::to_string(step) + "_again_" + std::to_string(again));
        }
        SCOPED_TRACE("step " + std::to_string(step));
        EXPECT_EQ(shown_mode(s, kModeKey, key_pictures), expected[step]) << "the key";
        EXPECT_EQ(shown_mode(s, kBarMode, bar_pictures), expected[step]) << "the status bar";
    }

    // The menu, then the next song by itself: the menu stays, with the new title. The wait
    // starts after the menu's picture (the mark), so the track change it finds comes after
    // that picture (one in the moment before the mark is passed over: with repeat all another
    // follows).
    p.tap(322, 450);
    ASSERT_TRUE(p.wait_log("qn_play_menu: opened"));
    p.send("wait 800");
    const qn_test::image menu = p.shot("menu");
    p.mark();
    ASSERT_TRUE(p.wait_log("qn_update_history_table a:\\Music"));
    p.send("wait 1000");
    const qn_test::image next = p.shot("menu_next_song");
    EXPECT_EQ(p.log().find("qn_play_menu: closed"), std::string::npos)
        << "the track change closed the menu";
    EXPECT_GT(changed_pixels(menu, next, kMenuTitle[0], kMenuTitle[1], kMenuTitle[2], kMenuTitle[3]),
              100)
        << "the menu kept the old title";
    EXPECT_LT(changed_pixels(menu, next, kMenuRows[0], kMenuRows[1], kMenuRows[2], kMenuRows[3]),
              500)
        << "the menu's rows went";
    // The user closes it.
    p.press(27);
    ASSERT_TRUE(p.wait_log("qn_play_menu: closed"));
    EXPECT_EQ(p.quit(), 0);
}
