// The vector kernels built for the SSE4 target (compiled with its instruction-set flags).
#if defined(__x86_64__)
#define QN_SIMD_BYTES 16
#define QN_SIMD_NAME "sse4"
#define QN_SIMD_TABLE qn_simd_ops_sse4
#include "quarn/graphics/simd_kernels.inc"
#endif
