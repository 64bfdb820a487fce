#pragma once
// Ext, the demo's extended precision: the x87's 80-bit format with its default rounding.
// On x86 (64-bit and 32-bit) that is the native long double; on every other processor
// (ARM64 and s390x, where long double is binary128, WebAssembly, where it is binary128
// too) it is the software type of core/SoftExt.h, which gives the same results bit for
// bit. Building with -DFRANT_SOFT_EXT=ON takes the software type on x86 as well, where it
// is tested against the native one.
//
// Decimal constants are written with the _x87 suffix (0.15_x87): the nearest extended
// value on every processor, where a long double literal would have another format's.

#include <cfloat>
#include <cmath>

#include "core/SoftExt.h"

// The cosine and sine of a double in double precision, within a few units of the last
// place and the same to the last bit on every processor and in every build, for the fast
// paths that work in doubles (core/PortableTrig.cpp). The C libraries' double routines
// differ from one another in their last bits.
double PortableCos(double x);
double PortableSin(double x);

// Those fast paths, and the rotozoom's rounding of doubles, are exact only where each
// operation on doubles rounds to double. 32-bit x86 computes doubles on the x87 with
// excess precision unless told to use SSE2 (CMakeLists.txt does).
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error \
    "double arithmetic here keeps excess precision (FLT_EVAL_METHOD is not 0), which would change the pictures: on 32-bit x86 compile with -msse2 -mfpmath=sse"
#endif

// The native type wherever long double is the x87's own format, in the x87's layout (a
// 64-bit significand and a 15-bit exponent, little-endian): x86-64, and 32-bit x86 where
// it fills 12 bytes rather than 16.
#if defined(FRANT_SOFT_EXT) && FRANT_SOFT_EXT
#define FRANT_EXT_IS_SOFT 1
#elif (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
#define FRANT_EXT_IS_SOFT 0
#else
#define FRANT_EXT_IS_SOFT 1
#endif

#if FRANT_EXT_IS_SOFT

using Ext = SoftExt;

consteval Ext operator""_x87(const char* text) {
  return softext::ParseDecimal(text);
}

inline Ext Sqrt(Ext x) {
  return softext::Sqrt(x);
}
// Correctly rounded, where the C library's are not; the values the demo keeps are the
// same as with the library's on x86-64 (tests/SoftExtTest.cpp shows it for every argument
// the demo uses).
inline Ext Sin(Ext x) {
  return softext::Sin(x);
}
inline Ext Cos(Ext x) {
  return softext::Cos(x);
}

#else

using Ext = long double;

consteval Ext operator""_x87(long double value) {
  return value;
}
consteval Ext operator""_x87(unsigned long long value) {
  return static_cast<Ext>(value);
}

// The x87's own square root; the sine and cosine of the C library.
inline Ext Sqrt(Ext x) {
  return std::sqrt(x);
}
inline Ext Sin(Ext x) {
  return std::sin(x);
}
inline Ext Cos(Ext x) {
  return std::cos(x);
}

#endif
