// The committed resources, staged as the player finds them: every theme complete and
// configured, the texts of every screen group in every language folder, the device name, the
// boot and shutdown frames (first, middle and last compared with reference pictures), one
// sheet per theme with its icons and an English and a Chinese text on its background, and the
// sideways range of every list shown under the module tab bar in every theme.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/labels/labels.h"
#include "lists/listview/descriptors.h"
#include "quarn/activity/activity.h"
#include "quarn/bootanim/bootanim.h"
#include "quarn/fs/fs.h"
#include "quarn/graphics/graphics.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "tests/support/refimage.h"
#include "tests/support/stage.h"

namespace {

// Root of the staged copy. Tests open files under it directly, while the player's code reaches the
// same files by "z:\" paths through QN_DATA_ROOT: "z:\layout" is res/MIREL/layout here.
std::filesystem::path g_root;

// Stages the tree into a fresh temporary folder.
bool stage_tree() {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/qn_staged_XXXXXX";
    if (!mkdtemp(pattern)) return false;
    g_root = pattern;
    return qn_test::stage_data(g_root.string());
}

// The tree is staged once for the whole suite, since copying it is independent of theme and
// language. The system data is set up and torn down around each test, because the tests change the
// theme and language in it.
class StagedTree : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(stage_tree());
        setenv("QN_DATA_ROOT", g_root.c_str(), 1);
    }
    static void TearDownTestSuite() {
        unsetenv("QN_DATA_ROOT");
        // With an error code remove_all does not throw, so a failed cleanup cannot fail the suite.
        std::error_code ignored;
        std::filesystem::remove_all(g_root, ignored);
    }
    void SetUp() override { sys_data_init(); }
    void TearDown() override { sys_data_deinit(); }

    // Themes count from 0 here but from 1 in folder names, so theme 0 is theme1. Language 2 is
    // English and 0 is Chinese. This changes the record in memory alone: theme settings already
    // loaded stay as they are until qn_theme_config_load runs again.
    static void select(int32_t theme, int32_t language) {
        sys_data_record()->words[7] = theme;
        sys_data_record()->words[2] = language;
    }
};

template <typename F>
std::string logged(F&& f) {
    ::testing::internal::CaptureStdout();
    // Googletest allows one stdout capture at a time, so f must not capture output itself or call
    // logged().
    f();
    return ::testing::internal::GetCapturedStdout();
}

TEST_F(StagedTree, EveryThemeIsCompleteAndConfigured) {
    std::string report = logged([] { qn_theme_paths_init(); });
    EXPECT_EQ(report.find("lost path"), std::string::npos) << report;
    // The e-book colours are the same in every theme; the lyric sizes are legible ones.
    const int32_t book[8] = {0xF6F1E7, 0xEADBC0, 0xDCE6DA, 0x1A1C20,
                             0x2B2B30, 0x3B2F22, 0x26322A, 0xC9C6BF};
    for (int32_t theme = 0; theme < 6; ++theme) {
        SCOPED_TRACE("theme" + std::to_string(theme + 1));
        select(theme, 2);
        // Problems are looked for in the log text, so rewording the loader's messages would leave
        // these two checks passing without testing anything.
        std::string log = logged([] { qn_theme_config_load(); });
        EXPECT_EQ(log.find("fail"), std::string::npos) << log;
        EXPECT_EQ(log.find("not find"), std::string::npos) << log;
        // Equal colours would leave the current lyric line marked by its size alone.
        EXPECT_NE(qn_theme_config_get(QN_THEME_LRC_COLOR),
                  qn_theme_config_get(QN_THEME_LRC_FOCUS_COLOR));
        // The book colours lie in rows 2 to 9 of the theme settings, so book[0] is compared with
        // row 2 and book[7] with row 9.
        for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(qn_theme_config_get(2 + i), book[i]) << i;
        EXPECT_EQ(qn_theme_config_get(QN_THEME_LRC_SIZE), 16);
        EXPECT_EQ(qn_theme_config_get(QN_THEME_LRC_FOCUS_SIZE), 19);
    }
}

// The list is written by hand: a text file added to the resources is not checked for every
// language until its name is put here.
const char* const kTextFiles[] = {
    "about_dev.ini", "bluetooth.ini", "book.ini", "category.ini", "exception.ini",
    "explorer.ini", "firmware_update.ini", "language.ini", "launcher.ini", "listview_menu.ini",
    "m3u.ini",
    "music.ini", "play_menu.ini", "play_settings.ini", "radio.ini", "record.ini",
    "restore.ini", "search.ini", "settings.ini", "songlist.ini", "step.ini", "sys_set.ini",
    "tidal.ini", "tidal_collect.ini", "tidal_explorer.ini", "tidal_home.ini", "update.ini",
    "vsef.ini", "wifi.ini",
};

// Answers the marker "<missing>" when the lookup fails, so that a missing key can be told from one
// with an empty text. A bare file name is looked up in the selected language; ThemeSheets passes
// full "z:\" paths instead to name the language folder itself.
std::u16string text_of(const char* file, const char* key) {
    char16_t buffer[260] = {};
    if (qn_get_text_from_ini(file, key, buffer, 260) != 0) return u"<missing>";
    return buffer;
}

TEST_F(StagedTree, EveryLanguageFindsEveryTextFileAndTheKeysInUse) {
    struct {
        const char* file;
        const char* key;
        bool count_template;  // holds one "0" where the count goes
    } const keys[] = {
        {"exception.ini", "unknow_artist", false}, {"exception.ini", "unknow_album", false},
        {"exception.ini", "unknow_genre", false},  {"exception.ini", "unknow_text", false},
        {"exception.ini", "locked_digital_vol", false}, {"update.ini", "updating_file", false},
        {"update.ini", "update_handle", false},    {"update.ini", "update_finish", false},
        {"update.ini", "update_done_file", true},  {"update.ini", "update_done_msg", true},
        {"tidal.ini", "discover", false},          {"tidal.ini", "favorite", false},
        {"launcher.ini", "record", false},         {"radio.ini", "station_gave_up", false},
        {"exception.ini", "dlg_song_inexistence", false},
    };
    // Every language code with a folder of its own, and one without (3).
    for (int32_t language : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 17, 22}) {
        // Language 3 passes only if the lookup falls back to a folder that exists, since the same
        // files and keys are demanded of it as of the others.
        SCOPED_TRACE("language " + std::to_string(language));
        select(0, language);
        for (const char* file : kTextFiles) {
            char path[260];
            ASSERT_EQ(qn_text_resource_path(file, path), 0);
            char16_t* text = nullptr;
            qf_file* f = qn_text_file_load(path, &text);
            EXPECT_NE(f, nullptr) << path;
            // The loader hands out the file and its text as a pair, and both go back in one
            // release.
            if (f) qn_text_file_release(f, text);
        }
        for (const auto& k : keys) {
            std::u16string value = text_of(k.file, k.key);
            EXPECT_NE(value, u"<missing>") << k.file << " " << k.key;
            EXPECT_FALSE(value.empty()) << k.key;
            if (k.count_template) {
                EXPECT_EQ(std::count(value.begin(), value.end(), u'0'), 1) << k.key;
            }
        }
    }
    // The Chinese folder has its own translation, not the English stand-in.
    select(0, 0);
    std::u16string chinese = text_of("exception.ini", "unknow_artist");
    // The change of language must take effect at the very next lookup, with no reload in between.
    select(0, 2);
    EXPECT_EQ(text_of("exception.ini", "unknow_artist"), u"Unknown artist");
    EXPECT_NE(chinese, u"Unknown artist");
}

TEST_F(StagedTree, DeviceNameIsShortAndPlain) {
    std::ifstream in(g_root / "res/MIREL/bt_name", std::ios::binary);
    std::string name((std::istreambuf_iterator<char>(in)), {});
    EXPECT_GT(name.size(), 0u);
    EXPECT_LE(name.size(), 18u);
    // Printable ASCII runs from 0x20 to 0x7E, so a line break at the end of the file fails here
    // too.
    for (char c : name) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(c);
}

// Guards the list while the present hook adds to it. The test clears and reads the list without
// the lock, so it must do that before the animation starts or after the wait for its end.
std::mutex g_frames_lock;
std::vector<std::vector<uint32_t>> g_frames;

// Present hook that keeps a copy of each frame. It takes width * height pixels in one run, so rows
// must follow each other without padding: 360 * 480 = 172800 pixels a frame.
void capture(const uint32_t* front, int32_t width, int32_t height) {
    std::lock_guard<std::mutex> lock(g_frames_lock);
    g_frames.emplace_back(front, front + size_t(width) * height);
}

// Counts the non-empty lines of the frame list, one for each frame. A missing file gives 0, which
// the caller's minimum of 12 turns into a failure.
size_t listed_frames(const std::string& folder) {
    std::ifstream in(g_root / "res/MIREL/quarn" / folder / "config.ini");
    size_t n = 0;
    for (std::string line; std::getline(in, line);) n += !line.empty();
    return n;
}

TEST_F(StagedTree, BootAndShutdownFramesPlayInBothLanguages) {
    ASSERT_EQ(qn_window_init(360, 480), 0);
    qn_null_host_set_present_hook(capture);
    struct {
        const char* name;
        int32_t type;
        const char* folder;
    } const animations[] = {
        {"boot_animation", QN_BOOT_ANIMATION_BOOT, "boot_animation"},
        {"shutdown_animation", QN_BOOT_ANIMATION_SHUTDOWN, "shutdown_animation"},
    };
    std::filesystem::path settings = g_root / "res/MIREL/user.ini";
    for (const auto& a : animations) {
        for (int32_t language : {2, 0}) {
            SCOPED_TRACE(std::string(a.name) + (language ? " en" : " ch"));
            // The settings file is binary in spite of its name. The language is the word at index
            // 2, so with four bytes to a word it starts at byte 8; the other bytes stay zero. The
            // animation gets its language from this file, not from select().
            std::string bytes(1780, '\0');
            bytes[8] = char(language);
            // The temporary stream closes at the end of this statement, so the bytes are written
            // out before the animation starts.
            std::ofstream(settings, std::ios::binary) << bytes;
            g_frames.clear();
            std::string log = logged([&] {
                qn_boot_animation_start(a.type);
                qn_boot_animation_wait();
            });
            EXPECT_EQ(log.find("(GUI:E)"), std::string::npos) << log;
            size_t n = listed_frames(std::string(a.folder) + (language ? "/en" : "/ch"));
            // This check also keeps the picks below in range, because n - 1 would wrap round for
            // an empty list. With 12 frames the picks are 0, 6 and 11.
            ASSERT_GE(n, 12u);
            ASSERT_EQ(g_frames.size(), n);
            if (language != 2) continue;  // the same pictures: the frames carry no words
            const size_t picks[] = {0, n / 2, n - 1};
            const char* names[] = {"first", "middle", "last"};
            for (int i = 0; i < 3; ++i) {
                EXPECT_TRUE(qn_test::matches_reference(std::string(a.name) + "_" + names[i],
                                                       g_frames[picks[i]].data(), 360, 480, 360));
            }
        }
    }
    // Without this the next tests could start from the language written last. The hook is taken
    // off as well, so later windows do not add to the captured frames.
    std::filesystem::remove(settings);
    qn_null_host_set_present_hook(nullptr);
    qn_window_done();
}

// The line icons every theme draws, in the order of the sheet.
const char* const kIcons[] = {
    "play", "pause", "prev", "next", "shuffle", "repeat", "volume", "headphones", "bluetooth",
    "wifi", "battery", "heart", "search", "folder", "music", "list", "radio", "settings",
    "home", "back",
};

struct bitmap_releaser {
    void operator()(qn_bitmap* b) const { qn_bitmap_release(b); }
};
using bitmap_handle = std::unique_ptr<qn_bitmap, bitmap_releaser>;

// Loads a picture from one theme's own folder; theme 5 reads from "z:\quarn\theme6\". A failed
// load is recorded as a test failure and answered with null, so the test goes on and callers must
// accept null.
bitmap_handle theme_picture(int32_t theme, const std::string& name) {
    std::string path = "z:\\quarn\\theme" + std::to_string(theme + 1) + "\\" + name;
    bitmap_handle b(qn_bitmap_load_path(path.c_str(), QN_FORMAT_ARGB8888, 0));
    EXPECT_NE(b, nullptr) << path;
    return b;
}

// The rectangle holds a position and a size, not two corners, and the size is the picture's own,
// so nothing is scaled. A null picture is skipped because theme_picture has already reported it.
void put(qn_canvas* canvas, const qn_bitmap* b, int32_t x, int32_t y) {
    if (!b) return;
    wmt_rect dst{x, y, b->width, b->height};
    qn_draw_image_at(canvas, b, &dst);
}

// One font object and one pixel buffer serve all six sheets. The font is destroyed before its
// class is unregistered.
TEST_F(StagedTree, ThemeSheets) {
    qn_font_ft2_register();
    auto* font = static_cast<qn_font*>(qn_class_create_object(QN_CLASS_FONT, "qn_font_ft2"));
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->ops.open(font, nullptr, "z:\\fonts\\default.ttf", 16, 16), 0);
    ASSERT_EQ(font->ops.add_font(font, "z:\\fonts\\msyh.ttf", 16, 16), 0);
    std::vector<uint32_t> pixels(360 * 480);
    // The canvas points into this vector, so the vector must keep its size while the canvas is in
    // use; each theme overwrites it in place. The stride counts pixels, not bytes.
    qn_canvas canvas{};
    canvas.pixels = pixels.data();
    canvas.width = canvas.stride = 360;
    canvas.height = 480;
    font->ops.set_canvas(font, &canvas);
    for (int32_t theme = 0; theme < 6; ++theme) {
        SCOPED_TRACE("theme" + std::to_string(theme + 1));
        select(theme, 2);
        qn_theme_config_load();
        std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
        put(&canvas, theme_picture(theme, "touch_set\\bg.png").get(), 0, 0);
        // Seven icons to a row, 48 apart across and 40 down. Icon 19, "back", is in column 5 of
        // row 2: x = 24 + 5 * 48 = 264, y = 24 + 2 * 40 = 104.
        for (int32_t i = 0; i < int32_t(std::size(kIcons)); ++i) {
            put(&canvas, theme_picture(theme, std::string("icons\\") + kIcons[i] + ".png").get(),
                24 + (i % 7) * 48, 24 + (i / 7) * 40);
        }
        // The genre pictures lie on the default cover's plate, as the list's other rows do:
        // their edges are that plate's colour.
        const bitmap_handle plate = theme_picture(theme, "listview\\cover32_default.png");
        // Takes 32-bit pixels in rows of exactly the picture's width and does not check the
        // position, so the points must lie inside the picture.
        auto pixel = [](const qn_bitmap* b, int32_t x, int32_t y) {
            return static_cast<const uint32_t*>(b->pixels)[y * b->width + x];
        };
        for (int32_t i = 0; i < 8; ++i) {
            const bitmap_handle genre = theme_picture(theme, qn_theme_image[25 + i]);
            if (genre && plate) {
                // The points are the middle of each side, one pixel in from the edge of a 32 by 32
                // picture: top, left, right and bottom.
                for (const auto& [x, y] : {std::pair{16, 1}, {1, 16}, {30, 16}, {16, 30}})
                    EXPECT_EQ(pixel(genre.get(), x, y), pixel(plate.get(), x, y))
                        << qn_theme_image[25 + i] << " at " << x << "," << y;
            }
            // Four genres to a row: picture 5 is in column 1 of row 1, so x = 16 + 84 = 100 and y
            // = 148 + 60 = 208.
            put(&canvas, genre.get(), 16 + (i % 4) * 84, 148 + (i / 4) * 60);
        }
        put(&canvas, theme_picture(theme, qn_theme_image[23]).get(), 24, 280);
        put(&canvas, theme_picture(theme, qn_theme_image[24]).get(), 64, 280);
        // The certificate mark is a full screen of its own (settings_certificate).
        put(&canvas, theme_picture(theme, qn_theme_image[6]).get(), 160, 285);
        put(&canvas, theme_picture(theme, qn_theme_image[18]).get(), 210, 285);
        // Texts in the lyric colours: the current line in the focus colour and size.
        struct {
            const char* file;
            const char* key;
            int32_t row;
            int32_t size_row;
            int32_t y;
        } const samples[] = {
            {"z:\\str\\english\\exception.ini", "unknow_artist", QN_THEME_LRC_COLOR,
             QN_THEME_LRC_SIZE, 330},
            {"z:\\str\\english\\update.ini", "update_finish", QN_THEME_LRC_FOCUS_COLOR,
             QN_THEME_LRC_FOCUS_SIZE, 360},
            {"z:\\str\\simplified_chinese\\update.ini", "update_finish",
             QN_THEME_LRC_FOCUS_COLOR, QN_THEME_LRC_FOCUS_SIZE, 396},
            {"z:\\str\\simplified_chinese\\exception.ini", "unknow_artist", QN_THEME_LRC_COLOR,
             QN_THEME_LRC_SIZE, 432},
        };
        for (const auto& s : samples) {
            // The full paths bring in Chinese texts although English is selected. A failed lookup
            // would draw the marker "<missing>", which passes the width check below and is left
            // for the picture comparison to catch.
            std::u16string text = text_of(s.file, s.key);
            int32_t size = qn_theme_config_get(s.size_row);
            font->ops.set_size(font, size, size);
            // Theme colours are stored without alpha, so full opacity is added; otherwise the text
            // colour would have alpha 0.
            font->ops.set_color(font, 0xFF000000u | uint32_t(qn_theme_config_get(s.row)));
            int32_t ex = 0, ey = 0;
            EXPECT_GT(font->ops.draw(font, 24, s.y, text.data(), int32_t(text.size()), &ex, &ey),
                      0);
        }
        // Alpha is forced to full so that the comparison depends on the colours alone and not on
        // what blending left in the top byte.
        for (uint32_t& p : pixels) p |= 0xFF000000u;
        EXPECT_TRUE(qn_test::matches_reference("theme_sheet_" + std::to_string(theme + 1),
                                               pixels.data(), 360, 480, 360));
    }
    qn_class_destroy_object(font);
    qn_font_ft2_unregister();
}

// A layout file as the layout engine reads it (with its fallback to themes 2 and 1), parsed.
struct json_deleter {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using json_handle = std::unique_ptr<cJSON, json_deleter>;

// Answers null both when the file cannot be read and when it does not parse. The parser copies
// what it needs, so the text can be freed as soon as parsing is done.
json_handle read_layout(const std::string& path) {
    qn_layout engine{};
    char* text = qn_layout_read_file(&engine, path.c_str());
    if (!text) return nullptr;
    json_handle json(cJSON_Parse(text));
    qn_free(text);
    return json;
}

// Every name given in the file.
void collect_names(const cJSON* item, std::set<std::string>* out) {
    // A null item gives no names, so an unreadable layout ends as an empty set. Array elements
    // have no key, which is why the key is tested before it is compared.
    for (const cJSON* c = item ? item->child : nullptr; c; c = c->next) {
        if (cJSON_IsString(c) && c->string && std::strcmp(c->string, "name") == 0)
            out->insert(c->valuestring);
        collect_names(c, out);
    }
}

// The page group of a list layout: the top element, whose own keys follow its row template.
const cJSON* page_group(const cJSON* json) {
    // The result points into the parsed tree, so the caller's handle must outlive it.
    return json ? cJSON_GetObjectItemCaseSensitive(json, "viewgroup") : nullptr;
}

// INT32_MIN stands for a missing or non-numeric value. A null group ends there too, since the
// cJSON lookups accept null, so callers need not check the group first.
int32_t number(const cJSON* group, const char* key) {
    const cJSON* n = cJSON_GetObjectItemCaseSensitive(group, key);
    return cJSON_IsNumber(n) ? n->valueint : INT32_MIN;
}

// Gives an empty path for an unknown list. It is asked again for each theme, after select().
std::string list_layout_path(const std::string& list) {
    qn_listview_desc desc{};
    char suffix[64] = "";
    return qn_listview_find_desc(list.c_str(), &desc, suffix, nullptr) == 0 ? desc.path : "";
}

// The lists shown under the module tab bar: the tab lists of every label bar (found through the
// tabs the bars' layouts hold) and the lists laid right under the tab bar itself (the module
// menus). The tab bar's tabs and sideways swipes slide them as the main pane: left to now
// playing, right to the side menu, whose rows end 40 px short of the right edge.
TEST_F(StagedTree, EveryListUnderTheTabBarHasTheMainPanesRange) {
    qn_activity a{};
    std::set<std::string> lists;
    for (int32_t g = 0; g < qn_label_group_count(); ++g) {
        const std::string bar = qn_label_group_bar_name(g);
        json_handle layout = read_layout("z:\\layout\\theme1\\" + bar + ".view");
        ASSERT_NE(layout, nullptr) << bar;
        std::set<std::string> names;
        collect_names(layout.get(), &names);
        int32_t tabs = 0;
        for (const std::string& name : names) {
            char list[QN_LABEL_NAME_BYTES] = "";
            // The buffer starts empty for each name, and one left empty means that the name is not
            // a tab.
            qn_label_list_of_tab(&a, name.c_str(), list);
            if (!list[0]) continue;
            ++tabs;
            // Both search tabs show the one search history list under the search view.
            std::string shown = list;
            if (shown == "vg_listview_qobuz_record") shown = "vg_listview_tidal_record";
            // A list name may carry a suffix after "##" that is not part of its layout's name:
            // "vg_listview_all##2" would become "vg_listview_all". Without "##" the whole name is
            // kept.
            lists.insert(shown.substr(0, shown.find("##")));
        }
        // If the names in a layout changed, no tab would be found and its lists would silently
        // drop out of the range check; this makes that a failure.
        EXPECT_GE(tabs, 2) << bar << ": its tabs are not found in its layout";
    }
    json_handle tab_bar = read_layout("z:\\layout\\theme1\\orlo_module_label.view");
    const cJSON* bar_group = page_group(tab_bar.get());
    ASSERT_NE(bar_group, nullptr);
    // The lower edge of the bar: at y 40 with a height of 50, lists starting at y 90 would count
    // as lying right under it.
    const int32_t under_bar = number(bar_group, "wmtview_y") + number(bar_group, "wmtview_h");
    for (const auto& entry :
         std::filesystem::directory_iterator(g_root / "res/MIREL/layout/theme1/listview")) {
        const std::string file = entry.path().filename().string();
        if (entry.path().extension() != ".listview") continue;
        json_handle layout = read_layout("z:\\layout\\theme1\\listview\\" + file);
        // A layout without this number gives INT32_MIN, does not match and is left out. Lists are
        // gathered from theme1 alone, then checked in all six themes.
        if (number(page_group(layout.get()), "wmtview_y") == under_bar)
            lists.insert(file.substr(0, file.size() - std::strlen(".listview")));
    }
    // Known lists found either way must be in the set, so a search that finds too little cannot
    // pass unnoticed.
    for (const char* known : {"vg_listview_all", "vg_listview_m3u", "vg_listview_main_category",
                              "vg_listview_tidal_home", "vg_listview_qobuz_collect"})
        EXPECT_EQ(lists.count(known), 1u) << known << " is not found under the tab bar";

    for (int32_t theme = 0; theme < 6; ++theme) {
        select(theme, 2);
        for (const std::string& list : lists) {
            SCOPED_TRACE("theme" + std::to_string(theme + 1) + " " + list);
            const std::string path = list_layout_path(list);
            ASSERT_FALSE(path.empty()) << "the list has no layout";
            json_handle layout = read_layout(path);
            const cJSON* group = page_group(layout.get());
            ASSERT_NE(group, nullptr) << path;
            // The pane is 360 wide: it slides a full width left, to -360, and right to 360 - 40 =
            // 320, where the side menu's rows end.
            EXPECT_EQ(number(group, "scroll_min_x"), -360);
            EXPECT_EQ(number(group, "scroll_max_x"), 320);
        }
    }
}

}  // namespace
