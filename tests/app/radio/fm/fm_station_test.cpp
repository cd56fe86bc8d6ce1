// The FM radio's arithmetic and its station file, without a screen: frequency texts, the dial's
// drag and release rule, station texts both ways, the bytes of "z:\fm_record" through adding and
// removing, a damaged count, and what the receiver's search events leave in the file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/radio/fm/fm_private.h"
#include "app/radio/fm/fm_radio.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"
#include "tests/guiservices/data_root.h"

namespace {

std::string narrow(const char16_t* text) {
    char out[128] = "";
    qn_utf16_to_utf8(text, out, sizeof out);
    return out;
}

std::string frequency_text(int32_t khz) {
    char16_t text[32] = {};
    qn_fm_frequency_text(khz, text, 32);
    return narrow(text);
}

fm_station station(int32_t khz) {
    fm_station s{};
    qn_fm_station_of_khz(khz, &s);
    return s;
}

// The file's expected bytes: the count, then one 520-byte UTF-16 text per station.
std::string record_bytes(std::initializer_list<const char*> texts) {
    std::string out;
    const uint32_t n = uint32_t(texts.size());
    for (int i = 0; i < 4; ++i) out.push_back(char(n >> (8 * i)));
    for (const char* t : texts) {
        std::string item(520, '\0');
        for (size_t i = 0; t[i]; ++i) item[2 * i] = t[i];
        out += item;
    }
    return out;
}

class FmStation : public ::testing::Test {
protected:
    void SetUp() override { sys_data_init(); }
    void TearDown() override { sys_data_deinit(); }
    qn_test::temp_data_root root_;
    std::string file() const { return root_.read("res/MIREL/fm_record"); }
};

TEST(FmTexts, FrequencyAndStationTexts) {
    const struct {
        int32_t khz;
        const char* shown;
        const char* station;
    } rows[] = {
        {87500, " 87.50MHz", " 87.50"},
        {108000, " 108.00MHz", " 108.00"},
        {76000, " 76.00MHz", " 76.00"},
        {87570, " 87.57MHz", " 87.57"},
        {99050, " 99.05MHz", " 99.05"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.khz);
        EXPECT_EQ(frequency_text(r.khz), r.shown);
        const fm_station by_khz = station(r.khz);
        EXPECT_EQ(narrow(by_khz.text), r.station);
        // The search reports 10-kHz units: the same text for the same frequency.
        fm_station by_tens{};
        qn_fm_station_of_tens(r.khz / 10, &by_tens);
        EXPECT_EQ(std::memcmp(&by_khz, &by_tens, sizeof by_khz), 0);
        EXPECT_EQ(qn_fm_station_khz(by_khz.text), r.khz);
    }
    // Texts that name no frequency of the band, some far past what an int holds.
    for (const char16_t* text :
         {u"", u"FM", u"3000000.1", u"2147483.647", u" 87.99999999999999999999",
          u"99999999999999999999.5", u" 75.99", u" 108.01", u"-87.50", u" 87.-5"})
        EXPECT_EQ(qn_fm_station_khz(text), 0) << narrow(text);
    EXPECT_EQ(qn_fm_station_khz(nullptr), 0);
}

TEST(FmTuning, ClampDragAndRelease) {
    EXPECT_EQ(qn_fm_clamp(108000 + QN_FM_STEP_KHZ), 108000);
    EXPECT_EQ(qn_fm_clamp(76000 - QN_FM_STEP_KHZ), 76000);
    EXPECT_EQ(qn_fm_clamp(90000), 90000);
    const struct {
        const char* what;
        int32_t from, dx, shown;
        int32_t down_x, up_x, tuned;
    } rows[] = {
        {"7 px left", 87500, -7, 87570, 200, 193, 87600},
        {"7 px right", 87500, 7, 87430, 200, 207, 87400},
        {"a whole step stays", 87500, -10, 87600, 200, 190, 87600},
        {"past the top", 107950, -20, 108000, 200, 180, 108000},
        {"past the bottom", 76050, 20, 76000, 200, 220, 76000},
        // Back and forth: only where the finger ended counts.
        {"ended left", 90000, -3, 90030, 200, 150, 90100},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const int32_t shown = qn_fm_drag(r.from, r.dx);
        EXPECT_EQ(shown, r.shown);
        EXPECT_EQ(qn_fm_release(shown, r.down_x, r.up_x), r.tuned);
    }
}

TEST_F(FmStation, FileThroughAddingAndRemoving) {
    qn_list* list = qn_list_create(16, sizeof(fm_station), 64);
    ASSERT_NE(list, nullptr);
    const fm_station a = station(87500), b = station(101700);
    qn_list_append(list, &a);
    ASSERT_EQ(qn_fm_record_write(list), 0);
    EXPECT_EQ(file(), record_bytes({" 87.50"}));
    qn_list_insert(list, 0, &b);
    ASSERT_EQ(qn_fm_record_write(list), 0);
    EXPECT_EQ(file(), record_bytes({" 101.70", " 87.50"}));
    qn_list_remove(list, 1);
    ASSERT_EQ(qn_fm_record_write(list), 0);
    EXPECT_EQ(file(), record_bytes({" 101.70"}));
    ASSERT_EQ(qn_fm_record_write(nullptr), 0);
    EXPECT_EQ(file(), std::string(4, '\0'));
    qn_list_destroy(list);
}

TEST_F(FmStation, ReadingTakesWhatTheFileHolds) {
    qn_list* list = qn_list_create(16, sizeof(fm_station), 64);
    ASSERT_NE(list, nullptr);
    // Missing file: nothing.
    EXPECT_EQ(qn_fm_record_read(list), 0);
    // A count beyond the file reads the whole records there, not the cut one.
    std::string bytes = record_bytes({" 87.50", " 99.00"});
    bytes[0] = 5;
    root_.write("res/MIREL/fm_record", bytes + std::string(100, 'x'));
    EXPECT_EQ(qn_fm_record_read(list), 2);
    EXPECT_EQ(narrow(static_cast<fm_station*>(qn_list_get(list, 1))->text), " 99.00");
    // Station texts outside the band are left out, and reading leaves the file as it was.
    qn_list_clear(list);
    bytes = record_bytes({" 87.50", "3000000.1", " 99.00", " 200.00"});
    root_.write("res/MIREL/fm_record", bytes);
    EXPECT_EQ(qn_fm_record_read(list), 2);
    EXPECT_EQ(narrow(static_cast<fm_station*>(qn_list_get(list, 0))->text), " 87.50");
    EXPECT_EQ(narrow(static_cast<fm_station*>(qn_list_get(list, 1))->text), " 99.00");
    EXPECT_EQ(file(), bytes);
    // A file cut inside its count word is empty.
    qn_list_clear(list);
    root_.write("res/MIREL/fm_record", std::string(2, '\1'));
    EXPECT_EQ(qn_fm_record_read(list), 0);
    qn_list_destroy(list);
}

TEST_F(FmStation, SearchEventsReplaceTheSavedStations) {
    root_.write("res/MIREL/fm_record", record_bytes({" 90.00", " 91.00"}));
    qn_fm_radio screen{};
    screen.found = qn_list_create(1, sizeof(fm_station), 16);
    auto found = [&](int32_t tens) {
        qn_fm_event e{};
        e.found = 1;
        e.tens = tens;
        qn_fm_apply_event(&screen, &e);
    };
    // The first two languages keep nothing below 87.50 MHz.
    for (int32_t language : {0, 1}) {
        SCOPED_TRACE(language);
        sys_data_set(SYS_DATA_LANGUAGE, language);
        found(8740);
        EXPECT_EQ(file(), record_bytes({" 90.00", " 91.00"}));
    }
    found(8750);
    found(10170);
    found(8750);  // reported twice, kept once
    EXPECT_EQ(file(), record_bytes({" 87.50", " 101.70"}));
    sys_data_set(SYS_DATA_LANGUAGE, 2);
    found(8740);
    EXPECT_EQ(file(), record_bytes({" 87.50", " 101.70", " 87.40"}));
    // An event with no found flag writes nothing.
    qn_fm_event done{};
    done.finished = 1;
    done.tens = 9000;
    qn_fm_apply_event(&screen, &done);
    EXPECT_EQ(qn_list_get_count(screen.found), 3);
    qn_list_destroy(screen.found);
}

}  // namespace
