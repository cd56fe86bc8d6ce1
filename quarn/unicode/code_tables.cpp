// Loading and releasing the code-page table files of "z:\unicode\". A table is taken only at its
// exact size; the first one that is missing or of another size stops the load, so the tables
// after it in the load order stay unloaded and their code pages convert ASCII only.
// Loads and releases nest through a reference count.
#include "quarn/unicode/code_tables.h"

#include <atomic>
#include <mutex>
#include <string>

#include "quarn/fs/fs.h"
#include "quarn/unicode/unicode.h"

namespace qn_unicode {
namespace {

const char kTag[] = "uct";

struct table_file {
    table_id id;
    uint32_t flag;
    const char* file;
    // Does two jobs: read_table accepts a file only when exactly this many bytes were read, and
    // table divides it by 4 for the record count, so 54012 stands for 13503 records. It has to
    // stay a multiple of 4.
    int32_t size;
    const char* error_name;
};

constexpr table_file kFiles[] = {
    {.id = kBig5,
     .flag = QN_TABLE_BIG5,
     .file = "big5_unicode_tbl.bin",
     .size = 54012,
     .error_name = "id_big5_unicode_tbl"},
    {.id = kGb18030,
     .flag = QN_TABLE_GB18030,
     .file = "gb18030_unicode_tbl.bin",
     .size = 95760,
     .error_name = "id_gb18030_unicode_tbl"},
    {.id = kGb18030Dword,
     .flag = QN_TABLE_GB18030_DWORD,
     .file = "gb18030_unicode_tbldword.bin",
     .size = 315344,
     .error_name = "id_gb18030_unicode_tbldword"},
    {.id = kCp949,
     .flag = QN_TABLE_CP949,
     .file = "cp949_to_unicode_tbl.bin",
     .size = 68192,
     .error_name = "id_cp949_unicode_tbl"},
    {.id = kCp932,
     .flag = QN_TABLE_CP932,
     .file = "cp932_to_unicode_tbl.bin",
     .size = 31148,
     .error_name = "id_cp932_unicode_tbl"},
    {.id = kUnicodeBig5,
     .flag = QN_TABLE_UNICODE_BIG5,
     .file = "unicode_big5_tbl.bin",
     .size = 54012,
     .error_name = "id_unicode_big5_tbl"},
    {.id = kUnicodeGb18030,
     .flag = QN_TABLE_UNICODE_GB18030,
     .file = "unicode_gb18030_tbl.bin",
     .size = 95760,
     .error_name = "id_unicode_gb18030_tbl"},
    {.id = kIso8859_2,
     .flag = QN_TABLE_ISO8859_2,
     .file = "iso_8859_2_unicode_tbl.bin",
     .size = 380,
     .error_name = "id_iso_8859_2_unicode_tbl"},
    {.id = kIso8859_5,
     .flag = QN_TABLE_ISO8859_5,
     .file = "iso_8859_5_unicode_tbl.bin",
     .size = 64,
     .error_name = "id_iso_8859_5_unicode_tbl"},
    {.id = kWindows1258,
     .flag = QN_TABLE_WINDOWS_1258,
     .file = "windows_1258_unicode_tbl.bin",
     .size = 144,
     .error_name = "id_windows_1258_unicode_tbl"},
};  // in load order

// Conversions on any thread read the blocks; loads and releases happen at start-up and
// shutdown, under g_load_mutex, while no conversion runs.
std::atomic<uint8_t*> g_blocks[kTableSlots];
std::mutex g_load_mutex;
// Raised by each load call, even one that returns 0, so a failed load still needs its release.
int32_t g_load_count = 0;

const table_file* file_of(table_id id) {
    for (const table_file& f : kFiles)
        if (f.id == id) return &f;
    return nullptr;
}

void free_all() {
    // exchange empties the slot as it takes the pointer, so the next load sees it as unloaded and
    // a second call frees no block twice.
    for (auto& block : g_blocks) qn_free(block.exchange(nullptr));
}

// The whole file, or null when it does not open or is not exactly the expected size.
uint8_t* read_table(const table_file& t) {
    const std::string path = std::string("z:\\unicode\\") + t.file;
    qf_file* f = qfopen(path.c_str(), "rb");
    if (!f) return nullptr;
    // The size comes from the position at the end of the file. An empty file gets no block, leaves
    // got at 0 and so fails the size test below, as does a short read.
    qfseek(f, 0, SEEK_END);
    const int32_t size = qftell(f);
    uint8_t* block = size > 0 ? static_cast<uint8_t*>(qn_malloc(size_t(size))) : nullptr;
    int32_t got = 0;
    if (block) {
        qfseek(f, 0, SEEK_SET);
        got = qfread(block, 1, size, f);
    }
    qfclose(f);
    if (got != t.size) {
        qn_free(block);
        return nullptr;
    }
    return block;
}

uint32_t code_at(const uint8_t* record) { return uint32_t(record[0] | (record[1] << 8)); }
uint32_t unit_at(const uint8_t* record) { return uint32_t(record[2] | (record[3] << 8)); }

// Key picks the number the records are sorted by and Value the one to answer, so one loop serves
// both directions. The records must ascend by Key. With 5 records and the match at index 3, mid is
// first 2, low becomes 3, and the next mid, 3, finds it. An empty view starts with high at -1, so
// the loop never runs and the answer is -1.
template <uint32_t (*Key)(const uint8_t*), uint32_t (*Value)(const uint8_t*)>
int32_t binary_search(table_view t, uint32_t key) {
    int32_t low = 0, high = t.count - 1;
    while (low <= high) {
        const int32_t mid = low + (high - low) / 2;
        const uint32_t k = Key(t.records + 4 * mid);
        if (k == key) return int32_t(Value(t.records + 4 * mid));
        if (k < key) {
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return -1;
}

}  // namespace

// The view borrows the block and is good only until free_all runs. The id is used directly as an
// index, so it must be a slot number below kTableSlots.
table_view table(table_id id) {
    const table_file* f = file_of(id);
    // The acquire pairs with the release store in qn_converts_load_tables: whoever sees the
    // pointer also sees the bytes read into the block.
    const uint8_t* block = g_blocks[id].load(std::memory_order_acquire);
    if (!f || !block) return {nullptr, 0};
    return {block, f->size / 4};
}

int32_t search_by_code(table_view t, uint32_t code) {
    return binary_search<code_at, unit_at>(t, code);
}

int32_t search_by_unit(table_view t, uint32_t unit) {
    return binary_search<unit_at, code_at>(t, unit);
}

int32_t scan_by_code(table_view t, uint32_t code) {
    // Works on records in any order; the first of several equal codes wins.
    for (int32_t i = 0; i < t.count; ++i)
        if (code_at(t.records + 4 * i) == code) return int32_t(unit_at(t.records + 4 * i));
    return -1;
}

}  // namespace qn_unicode

using namespace qn_unicode;

int32_t qn_converts_load_tables(uint32_t flags) {
    std::lock_guard<std::mutex> lock(g_load_mutex);
    if (g_load_count == 0) free_all();
    ++g_load_count;
    for (const table_file& t : kFiles) {
        // A slot already filled is skipped, so a nested load with more flags reads only the tables
        // still missing.
        if (!(flags & t.flag) || g_blocks[t.id].load()) continue;
        uint8_t* block = read_table(t);
        if (!block) {
            qn_log_error(kTag, "res error: %s @(%d:%s)", t.error_name, __LINE__,
                         "quarn\\unicode\\converts");
            return 0;
        }
        g_blocks[t.id].store(block, std::memory_order_release);
    }
    return 1;
}

void qn_converts_release_tables(void) {
    std::lock_guard<std::mutex> lock(g_load_mutex);
    // Only the last release frees: at 2 the count drops to 1 and the blocks stay; at 1 or 0 it
    // ends at 0, so a surplus release never drives it negative.
    if (g_load_count >= 2) {
        --g_load_count;
        return;
    }
    g_load_count = 0;
    free_all();
}

int32_t qn_converts_init(void) {
    // The result is dropped, so init answers 0 even when a table did not load.
    qn_converts_load_tables(QN_TABLES_AT_START);
    return 0;
}

int32_t qn_converts_done(void) {
    qn_converts_release_tables();
    return 0;
}
