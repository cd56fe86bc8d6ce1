// The vector kernels built for the SSSE3 target (compiled with its instruction-set flags).
#if defined(__x86_64__)
#define QN_SIMD_BYTES 16
#define QN_SIMD_NAME "ssse3"
#define QN_SIMD_TABLE qn_simd_ops_ssse3
#include "quarn/graphics/simd_kernels.inc"
#endif
