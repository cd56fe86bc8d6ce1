// Sorting 10,000 mixed Chinese and Latin song titles in SQLite with the "pinyin" collation,
// against SQLite's built-in NOCASE collation over the same table in the same run. The third
// case times both sorts alternately and reports pinyin time over NOCASE time as "ratio".
// Argument 0: a UTF-8 database (each comparison converts both texts to UTF-16 first);
// argument 1: a UTF-16 database (the texts reach the callback as stored).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <random>
#include <string>

#include "musicdb/musicdb.h"

namespace {

constexpr int kTitles = 10000;

// Titles like the ones a library holds: Latin words, Chinese names, track numbers, extensions.
std::u16string make_title(std::mt19937& rng) {
    static const char16_t* const kWords[] = {u"love", u"Night", u"rain",  u"Blue", u"the",
                                             u"Song", u"live",  u"Remix", u"moon", u"Road"};
    std::u16string t;
    const int parts = 1 + int(rng() % 4);
    for (int p = 0; p < parts; ++p) {
        switch (rng() % 4) {
        case 0:
        case 1:
            for (int n = 1 + int(rng() % 4); n > 0; --n)
                t += char16_t(QN_PINYIN_FIRST_IDEOGRAPH + rng() % QN_PINYIN_RANK_COUNT);
            break;
        case 2:
            t += kWords[rng() % std::size(kWords)];
            break;
        default:
            t += u"track" + std::u16string(1, char16_t(u'0' + rng() % 10)) +
                 std::u16string(1, char16_t(u'0' + rng() % 10));
            break;
        }
        t += p + 1 < parts ? u" " : u"";
    }
    if (rng() % 3 == 0) t += u".mp3";
    return t;
}

class title_table {
public:
    explicit title_table(bool utf16) {
        pinyin_rank_table_init();
        sqlite3_open(":memory:", &db_);
        sqlite3_exec(db_, utf16 ? "PRAGMA encoding = 'UTF-16le'" : "PRAGMA encoding = 'UTF-8'",
                     nullptr, nullptr, nullptr);
        sqlite3_create_collation(db_, "pinyin", SQLITE_UTF16, nullptr, qn_pinyin_collate);
        sqlite3_exec(db_, "CREATE TABLE songs (title TEXT); BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db_, "INSERT INTO songs (title) VALUES (?)", -1, &insert, nullptr);
        std::mt19937 rng(2046);
        for (int i = 0; i < kTitles; ++i) {
            const std::u16string t = make_title(rng);
            sqlite3_bind_text16(insert, 1, t.data(), int(t.size() * 2), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db_, "SELECT title FROM songs ORDER BY title COLLATE pinyin", -1,
                           &pinyin_, nullptr);
        sqlite3_prepare_v2(db_, "SELECT title FROM songs ORDER BY title COLLATE NOCASE", -1,
                           &nocase_, nullptr);
    }
    ~title_table() {
        sqlite3_finalize(pinyin_);
        sqlite3_finalize(nocase_);
        sqlite3_close(db_);
    }
    // Runs one sorted read to its end; answers the rows.
    static int run(sqlite3_stmt* s) {
        int rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) ++rows;
        sqlite3_reset(s);
        return rows;
    }
    sqlite3_stmt* pinyin() const { return pinyin_; }
    sqlite3_stmt* nocase() const { return nocase_; }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* pinyin_ = nullptr;
    sqlite3_stmt* nocase_ = nullptr;
};

void BM_SortNocase(benchmark::State& state) {
    title_table table(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(title_table::run(table.nocase()));
    state.SetItemsProcessed(int64_t(state.iterations()) * kTitles);
}
BENCHMARK(BM_SortNocase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SortPinyin(benchmark::State& state) {
    title_table table(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(title_table::run(table.pinyin()));
    state.SetItemsProcessed(int64_t(state.iterations()) * kTitles);
}
BENCHMARK(BM_SortPinyin)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PinyinOverNocase(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    title_table table(state.range(0) != 0);
    clock::duration pinyin{}, nocase{};
    for (auto _ : state) {
        const auto t0 = clock::now();
        benchmark::DoNotOptimize(title_table::run(table.nocase()));
        const auto t1 = clock::now();
        benchmark::DoNotOptimize(title_table::run(table.pinyin()));
        const auto t2 = clock::now();
        nocase += t1 - t0;
        pinyin += t2 - t1;
    }
    state.counters["ratio"] = double(pinyin.count()) / double(nocase.count());
}
BENCHMARK(BM_PinyinOverNocase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
