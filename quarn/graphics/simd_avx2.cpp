// The vector kernels built for the AVX2 target (compiled with its instruction-set flags).
#if defined(__x86_64__)
#define QN_SIMD_BYTES 32
#define QN_SIMD_NAME "avx2"
#define QN_SIMD_TABLE qn_simd_ops_avx2
#include "quarn/graphics/simd_kernels.inc"
#endif
