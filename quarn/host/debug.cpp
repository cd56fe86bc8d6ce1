// Debugging aids: hex dump, heap dump, timing statistics and the two-second housekeeping tick.
// The system itself calls none of them; they keep plain process-wide state without locks.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "quarn/host/host.h"

namespace {

// Slot 0 holds the sum of the intervals stopped in the other slots, the base for the report's
// percentages. `active` means started since the last reset, not running: stopping leaves it set.
struct stat_slot {
    uint64_t total;
    uint64_t start;
    bool active;
};

stat_slot g_stats[10];
void* g_heap_records[4096];  // never filled: allocations are not tracked on this host
uint32_t g_last_housekeeping = 0;

void housekeeping_hook_a() {}
void housekeeping_hook_b() {}

}  // namespace

int32_t qn_hex_dump(uint32_t label, const void* bytes, int32_t count) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::printf(" ADDRESS  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 0123456789ABCDEF\n");
    std::printf("========= ----------------------------------------------- ----------------\n");
    // Each turn prints one row of up to 16 bytes. With a count of 20 the second row has n = 4, and
    // a count of zero or less prints only the header.
    for (int32_t i = 0; i < count; i += 16) {
        int32_t n = count - i < 16 ? count - i : 16;
        char line[128];
        int len = std::snprintf(line, sizeof line, "%08X  ", label);
        for (int32_t j = 0; j < n; ++j) len += std::snprintf(line + len, sizeof line - len, "%02X ", p[i + j]);
        // Blank cells as wide as a hex cell keep the text column aligned on a short last row.
        for (int32_t j = n; j < 16; ++j) len += std::snprintf(line + len, sizeof line - len, "   ");
        for (int32_t j = 0; j < n; ++j) {
            unsigned char c = p[i + j];
            line[len++] = (c >= 0x20 && c <= 0x7F) ? char(c) : '.';
        }
        line[len++] = '\n';
        line[len] = '\0';
        std::fputs(line, stdout);
        // `label` is only the number printed in the address column; it need not match where
        // `bytes` lies.
        label += 16;
    }
    std::printf("\n");
    std::fflush(stdout);
    return 0;
}

void qn_heap_dump(void) {
    // Written to a file of its own: standard output stays open for the log.
    FILE* f = std::fopen("debug.txt", "wb");
    if (!f) return;
    for (int i = 0; i < 4096; ++i) {
        if (!g_heap_records[i]) continue;
        std::fprintf(f, "(GUI:D)win32: ****Dump heap all**************\n");
        std::fprintf(f, "(GUI:D)win32: heap_record[%d].pointer = 0x%08x\n", i,
                     unsigned(uintptr_t(g_heap_records[i])));
    }
    std::fclose(f);
}

void qn_stat_reset(void) { std::memset(g_stats, 0, sizeof g_stats); }

void qn_stat_start(int32_t slot) {
    if (slot < 0 || slot > 9) return;
    // Starting a slot again before stopping it overwrites `start`, so the earlier interval is
    // never counted.
    g_stats[slot].active = true;
    g_stats[slot].start = qn_get_tick_count();
}

void qn_stat_stop(int32_t slot) {
    if (slot < 0 || slot > 9) return;
    uint64_t elapsed = uint64_t(qn_get_tick_count()) - g_stats[slot].start;
    // Timers that overlap both add their time here, so this total can exceed the real time passed.
    g_stats[0].total += elapsed;
    g_stats[slot].total += elapsed;
}

uint32_t qn_stat_get(int32_t slot) {
    if (slot < 0 || slot > 9) return 0;
    return uint32_t(g_stats[slot].total);
}

void qn_stat_report(void) {
    // Avoids dividing by zero below. The 1 is stored, so qn_stat_get(0) returns it afterwards.
    if (g_stats[0].total == 0) g_stats[0].total = 1;
    char text[1024];
    int len = std::snprintf(text, sizeof text, "Time elapsed: %lld.\n\n",
                            (long long)g_stats[0].total);
    // snprintf returns the length it wanted, so `len` can pass the buffer's end; the check stops
    // the loop before `sizeof text - len` would wrap.
    for (int i = 1; i <= 9 && len < int(sizeof text); ++i) {
        if (!g_stats[i].active) continue;
        // With 30 ms in slot 1 and 10 ms in slot 2 the total is 40, giving 75.000% and 25.000%.
        float share = 100.0f * float(g_stats[i].total) / float(g_stats[0].total);
        len += std::snprintf(text + len, sizeof text - len, "Timer %d : %.3f%%\t%s\n", i,
                             double(share), "");
    }
    std::printf("Statistics:\n%s", text);
    std::fflush(stdout);
}

void qn_os_housekeeping_tick(void) {
    uint32_t now = qn_get_tick_count();
    // Unsigned subtraction survives the tick's wrap: from 0xFFFFFF00 to 0x00000700 gives 2048, so
    // the hooks run.
    if (now - g_last_housekeeping < 2000u) return;
    housekeeping_hook_a();
    housekeeping_hook_b();
    g_last_housekeeping = now;
}

int32_t qn_console_set_color(int32_t attribute) {
    // Console attributes 4 red, 2 green, 7 normal; shown as terminal colours when stdout is one.
    static const char* const kColours[16] = {"30", "34", "32", "36", "31", "35", "33", "0",
                                             "90", "94", "92", "96", "91", "95", "93", "97"};
    if (!isatty(STDOUT_FILENO)) return 0;
    // The mask keeps the index inside the table: 23 becomes 7, which resets the colours.
    std::printf("\033[%sm", kColours[attribute & 15]);
    std::fflush(stdout);
    return 1;
}
