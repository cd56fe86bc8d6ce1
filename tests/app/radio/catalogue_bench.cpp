// Building the station catalogue from a generated station list of 34 regions, against the same
// rows inserted straight through SQLite in one transaction (the baseline), in the same run: the
// cost of the line splitting and the per-line province lookup over the bare inserts.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/radio/radio.h"

namespace {

// Stations written for each region, in the list file and in the baseline alike; the item counts
// rely on both using it.
constexpr int kPerRegion = 60;
// Leads to res/radio.db below the data root, the same file that BM_CatalogueBuild removes before
// each build.
constexpr const char* kDb = "..\\..\\data\\res\\radio.db";

// A temporary data tree with the two text files the builder reads. It is shared by both benchmarks
// and removed at exit.
struct bench_tree {
    bench_tree() {
        char pattern[] = "/tmp/qn_radio_bench_XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root + "/res/MIREL");
        std::filesystem::create_directories(root + "/sys");
        setenv("QN_DATA_ROOT", root.c_str(), 1);
        // Both streams close when the constructor ends, so the files are complete before a build
        // reads them.
        std::ofstream provinces(root + "/res/MIREL/province.txt");
        std::ofstream stations(root + "/res/MIREL/radio.txt");
        // Entry 0 of the code table is left out, here and in the baseline.
        for (int r = 1; r < QN_RADIO_REGIONS; ++r) {
            const radio_province_code& row = qn_radio_province_codes[r];
            // Region 2 has stations but no province line. The baseline reflects this in the ids it
            // gives that region.
            if (r != 2) provinces << "Region" << r << " x " << row.tb_name << "\n";
            for (int i = 0; i < kPerRegion; ++i)
                stations << row.code << ",Station " << r << "-" << i
                         << ",http://radio.invalid/" << r << "/" << i << "\n";
        }
    }
    ~bench_tree() { std::filesystem::remove_all(root); }
    std::string root;
};

bench_tree& tree() {
    static bench_tree t;
    return t;
}

void BM_CatalogueBuild(benchmark::State& state) {
    const std::string file = tree().root + "/res/radio.db";
    for (auto _ : state) {
        // Removing the old file is timed, but the baseline does the same, so the comparison stays
        // even.
        std::filesystem::remove(file);
        benchmark::DoNotOptimize(qn_radio_create_table(kDb));
    }
    // Reports rows per second, counted in the same way for both benchmarks.
    state.SetItemsProcessed(state.iterations() * (QN_RADIO_REGIONS - 1) * kPerRegion);
}
BENCHMARK(BM_CatalogueBuild)->Unit(benchmark::kMillisecond);

// Baseline: the same tables and rows, prepared once per region and inserted in one transaction.
void BM_BareInserts(benchmark::State& state) {
    const std::string file = tree().root + "/res/bare.db";
    for (auto _ : state) {
        std::filesystem::remove(file);
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // Without syncing or a journal, the time goes to the inserts and not to waiting for the
        // disk.
        sqlite3_exec(db, "PRAGMA synchronous = OFF; PRAGMA journal_mode = OFF;", nullptr, nullptr,
                     nullptr);
        qn_radio_tables(db, "create");
        // One transaction spares a commit for each row.
        sqlite3_exec(db, "begin transaction", nullptr, nullptr, nullptr);
        for (int r = 1; r < QN_RADIO_REGIONS; ++r) {
            // A table name cannot be bound as a parameter, so each region needs its own statement.
            const std::string sql = std::string("INSERT INTO \"") +
                                    qn_radio_province_codes[r].tb_name +
                                    "\" (id, province_id, name, url_1, url_2,url_3) VALUES "
                                    "(?,?,?,?,'','')";
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
            for (int i = 0; i < kPerRegion; ++i) {
                const std::string name = "Station " + std::to_string(r) + "-" + std::to_string(i);
                const std::string url = "http://radio.invalid/" + std::to_string(r) + "/" +
                                        std::to_string(i);
                // Ids start at 0 in each region except region 2, where they go on from region 1:
                // 60 to 119.
                sqlite3_bind_int(st, 1, r == 2 ? kPerRegion + i : i);
                sqlite3_bind_int(st, 2, r);
                // SQLite takes its own copy, because a binding outlives sqlite3_reset while name
                // and url end with this pass.
                sqlite3_bind_text(st, 3, name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 4, url.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
            // sqlite3_close refuses to close a connection that still has open statements.
            sqlite3_finalize(st);
        }
        sqlite3_exec(db, "commit transaction", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * (QN_RADIO_REGIONS - 1) * kPerRegion);
}
BENCHMARK(BM_BareInserts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
