// Reading a 500-track paged-list reply into model objects (parse, read, delete) against parsing
// the same text with cJSON alone (parse, delete), in the same run. The third case times both
// alternately and reports read time over parse time as "ratio".
#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>

#include <chrono>
#include <string>

#include "online/model/model.h"

namespace {

// Must agree with the limit and total written as plain text in make_reply, and it is also the item
// count behind the reported rates.
constexpr int kTracks = 500;

// Builds one page of wrapped tracks, each with "created" outside and the track under "item", so
// reading takes the wrapper path. The index serves as id, track number and part of the title and
// url.
std::string make_reply() {
    std::string s = R"({"limit":500,"offset":0,"totalNumberOfItems":500,"items":[)";
    for (int i = 0; i < kTracks; ++i) {
        const std::string n = std::to_string(i);
        // No comma before the first element, since JSON allows none at the start or end of an
        // array.
        s += (i ? "," : "");
        s += R"({"created":"2024-01-02T03:04:05.000+0000","item":{"id":)" + n +
             R"(,"title":"Track title number )" + n +
             R"(","duration":245,"replayGain":-9.37,"peak":0.988,"allowStreaming":true,)"
             R"("streamReady":true,"streamStartDate":"2019-05-10T00:00:00.000+0000",)"
             R"("premiumStreamingOnly":false,"trackNumber":)" +
             n +
             R"(,"volumeNumber":1,"version":null,"popularity":42,)"
             R"("url":"http://www.example.com/track/)" +
             n +
             R"(","isrc":"USAB12345678","editable":false,"explicit":false,)"
             R"("audioQuality":"LOSSLESS","artists":[{"id":123,"name":"Some Artist",)"
             R"("type":"MAIN"},{"id":456,"name":"Guest","type":"FEATURED"}],)"
             R"("album":{"id":789,"title":"Some Album","cover":"a1b2c3d4-e5f6"}}})";
    }
    return s + "]}";
}

// Built on the first call and kept, so the iterations share one text and do not build it again.
const std::string& reply() {
    static const std::string text = make_reply();
    return text;
}

// The baseline. DoNotOptimize keeps the compiler from discarding a result that nobody uses.
void parse_only() {
    cJSON* json = cJSON_Parse(reply().c_str());
    benchmark::DoNotOptimize(json);
    cJSON_Delete(json);
}

void parse_and_read() {
    cJSON* json = cJSON_Parse(reply().c_str());
    auto* page =
        static_cast<tidal_paged_list*>(obj_new(&tidal_paged_list_class, &tidal_track_class));
    page->from_json(page, json);
    // The tree goes before the page is used, which works because the model objects keep nothing
    // that points into it.
    cJSON_Delete(json);
    benchmark::DoNotOptimize(page->items);
    obj_delete(page);
}

void BM_ParseOnly(benchmark::State& state) {
    for (auto _ : state) parse_only();
    // Turns the time into tracks per second instead of replies per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * kTracks);
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMicrosecond);

void BM_ParseAndReadTracks(benchmark::State& state) {
    for (auto _ : state) parse_and_read();
    state.SetItemsProcessed(int64_t(state.iterations()) * kTracks);
}
BENCHMARK(BM_ParseAndReadTracks)->Unit(benchmark::kMicrosecond);

// Timing both in turn within one loop spreads changes in machine speed over the two sums alike.
void BM_ReadOverParse(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    clock::duration read{}, parse{};
    for (auto _ : state) {
        const auto t0 = clock::now();
        parse_only();
        const auto t1 = clock::now();
        parse_and_read();
        const auto t2 = clock::now();
        parse += t1 - t0;
        read += t2 - t1;
    }
    // The "read" time includes a parse of its own, so 1.0 would mean that reading costs nothing; 3
    // ms against 2 ms gives 1.5.
    state.counters["ratio"] = double(read.count()) / double(parse.count());
}
BENCHMARK(BM_ReadOverParse)->Unit(benchmark::kMicrosecond);

}  // namespace
