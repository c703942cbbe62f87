#pragma once
// The AVX-512 intrinsics, for the files compiled for AVX-512 (the build uses their code only on
// processors and systems that run it).
#include <immintrin.h>

// GCC's AVX-512 intrinsics start some results from a deliberately undefined register, which its
// own uninitialised-use warnings then report in every caller.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
