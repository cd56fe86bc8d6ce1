// The choice of the vector kernel table: the targets compiled in (x86-64 only), the processor's
// support for each, and the test override.
#include <atomic>
#include <cstring>

#include "quarn/graphics/simd.h"

#if defined(__x86_64__)
#define QN_SIMD_X86 1
extern const qn_simd_ops qn_simd_ops_ssse3;
extern const qn_simd_ops qn_simd_ops_sse4;
extern const qn_simd_ops qn_simd_ops_avx2;
#endif

namespace {

// No kernel is set, so each pointer keeps its null default and callers fall back to their own
// loops.
const qn_simd_ops kScalar = {.name = "scalar"};

struct target {
    const qn_simd_ops* ops;
    bool (*supported)();
};

// Widest first: the automatic choice is the first supported row.
const target kTargets[] = {
#if defined(QN_SIMD_X86)
    {&qn_simd_ops_avx2, [] { return __builtin_cpu_supports("avx2") != 0; }},
    {&qn_simd_ops_sse4, [] { return __builtin_cpu_supports("sse4.1") != 0; }},
    {&qn_simd_ops_ssse3, [] { return __builtin_cpu_supports("ssse3") != 0; }},
#endif
    {&kScalar, [] { return true; }},
};

// The capture-less lambdas are asked in table order, so a processor with SSE4.1 but no AVX2 stops
// at the second row.
const qn_simd_ops* automatic() {
    for (const target& t : kTargets) {
        if (t.supported()) return t.ops;
    }
    return &kScalar;
}

// Null means no choice has been made yet. The tables are constants that live as long as the
// program, so a loaded pointer stays valid after a later selection.
std::atomic<const qn_simd_ops*> g_active{nullptr};

}  // namespace

const qn_simd_ops* qn_simd() {
    const qn_simd_ops* ops = g_active.load(std::memory_order_acquire);
    if (ops == nullptr) {
        ops = automatic();
        g_active.store(ops, std::memory_order_release);
    }
    return ops;
}

bool qn_simd_select(const char* name) {
    if (name == nullptr) {
        g_active.store(automatic(), std::memory_order_release);
        return true;
    }
    for (const target& t : kTargets) {
        // The name is compared first, so support is queried just for the matching row. A miss
        // leaves the active table as it was.
        if (std::strcmp(t.ops->name, name) == 0 && t.supported()) {
            g_active.store(t.ops, std::memory_order_release);
            return true;
        }
    }
    return false;
}

int32_t qn_simd_targets(const char** names, int32_t max) {
    int32_t n = 0;
    // The count grows even when a name does not fit, so max 0 answers the total without touching
    // names.
    if (n < max) names[n] = kScalar.name;
    ++n;
    for (const target& t : kTargets) {
        if (t.ops == &kScalar || !t.supported()) continue;
        if (n < max) names[n] = t.ops->name;
        ++n;
    }
    return n;
}
