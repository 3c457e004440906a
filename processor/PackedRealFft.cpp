#include "PackedRealFft.h"

#include "LaneVectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
    #include <emmintrin.h>
    #define CORVANE_FFT_SSE2 1
#else
    #define CORVANE_FFT_SSE2 0
#endif

namespace corvane
{
namespace
{
// Four floats side by side: SSE2 registers on x86-64 (its baseline), plain arrays elsewhere, which
// compilers vectorise where the target allows.
#if CORVANE_FFT_SSE2
struct Float4
{
    __m128 v;
};

inline Float4 load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
inline void store (float* p, Float4 x) noexcept { _mm_storeu_ps (p, x.v); }
inline Float4 broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }
inline Float4 operator+ (Float4 a, Float4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
inline Float4 operator- (Float4 a, Float4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
inline Float4 operator* (Float4 a, Float4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }

inline void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept
{
    _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v);
}
#else
struct Float4
{
    float v[4];
};

inline Float4 load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }

inline void store (float* p, Float4 x) noexcept
{
    for (int i = 0; i < 4; ++i)
        p[i] = x.v[i];
}

inline Float4 broadcast (float x) noexcept { return { { x, x, x, x } }; }

template <typename Operation>
inline Float4 laneWise (Float4 a, Float4 b, Operation operation) noexcept
{
    Float4 r;

    for (int i = 0; i < 4; ++i)
        r.v[i] = operation (a.v[i], b.v[i]);

    return r;
}

inline Float4 operator+ (Float4 a, Float4 b) noexcept { return laneWise (a, b, std::plus<float>()); }
inline Float4 operator- (Float4 a, Float4 b) noexcept { return laneWise (a, b, std::minus<float>()); }
inline Float4 operator* (Float4 a, Float4 b) noexcept { return laneWise (a, b, std::multiplies<float>()); }

inline void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept
{
    const Float4 rows[4] = { a, b, c, d };
    Float4* out[4] = { &a, &b, &c, &d };

    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out[row]->v[column] = rows[column].v[row];
}
#endif

// Eight floats side by side in AVX registers, for the passes built for CPUs that have them; the
// operations are the ones of Float4, lane for lane, so both widths give the same bits.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    #define CORVANE_FFT_AVX2 1
    #define CORVANE_FFT_INLINE __attribute__ ((always_inline)) inline
// Float8 is passed by value only inside functions built for AVX, into which all of these inline.
    #pragma GCC diagnostic ignored "-Wpsabi"
typedef float Float8 __attribute__ ((vector_size (32)));

CORVANE_FFT_INLINE Float8 load (const float* p, Float8) noexcept
{
    Float8 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}
CORVANE_FFT_INLINE void store (float* p, Float8 x) noexcept
{
    std::memcpy (p, &x, sizeof (x));
}
CORVANE_FFT_INLINE Float8 broadcast (float x, Float8) noexcept
{
    Float8 v{};

    for (int i = 0; i < 8; ++i)
        v[i] = x;

    return v;
}
#else
    #define CORVANE_FFT_AVX2 0
    #define CORVANE_FFT_INLINE inline
#endif

inline Float4 load (const float* p, Float4) noexcept
{
    return load (p);
}
inline Float4 broadcast (float x, Float4) noexcept
{
    return broadcast (x);
}

template <typename V>
constexpr int widthOf = (int) (sizeof (V) / sizeof (float));

/** A register's width of complex numbers in split form. */
template <typename V>
struct Complex
{
    V re, im;
};

using Complex4 = Complex<Float4>;

template <typename V>
CORVANE_FFT_INLINE Complex<V> load (const float* re, const float* im) noexcept
{
    return { load (re, V{}), load (im, V{}) };
}

template <typename V>
CORVANE_FFT_INLINE void store (float* re, float* im, Complex<V> x) noexcept
{
    store (re, x.re);
    store (im, x.im);
}

template <typename V>
CORVANE_FFT_INLINE Complex<V> operator+ (Complex<V> a, Complex<V> b) noexcept
{
    return { a.re + b.re, a.im + b.im };
}
template <typename V>
CORVANE_FFT_INLINE Complex<V> operator- (Complex<V> a, Complex<V> b) noexcept
{
    return { a.re - b.re, a.im - b.im };
}
template <typename V>
CORVANE_FFT_INLINE Complex<V> operator* (Complex<V> a, Complex<V> w) noexcept
{
    return { a.re * w.re - a.im * w.im, a.re * w.im + a.im * w.re };
}

/** a − i·b */
template <typename V>
CORVANE_FFT_INLINE Complex<V> minusITimes (Complex<V> a, Complex<V> b) noexcept
{
    return { a.re + b.im, a.im - b.re };
}

/** a + i·b */
template <typename V>
CORVANE_FFT_INLINE Complex<V> plusITimes (Complex<V> a, Complex<V> b) noexcept
{
    return { a.re - b.im, a.im + b.re };
}

template <typename V>
struct Radix4Outputs
{
    Complex<V> y0, y1, y2, y3;
};

/** The forward radix-4 butterfly on a, b, c, d (a sub-transform's quarters), followed by the
    twiddles of outputs 1 to 3.
*/
template <typename V>
CORVANE_FFT_INLINE Radix4Outputs<V> radix4 (Complex<V> a, Complex<V> b, Complex<V> c, Complex<V> d, Complex<V> w1,
                                            Complex<V> w2, Complex<V> w3) noexcept
{
    const auto aPlusC = a + c, aMinusC = a - c;
    const auto bPlusD = b + d, bMinusD = b - d;
    return { aPlusC + bPlusD, minusITimes (aMinusC, bMinusD) * w1, (aPlusC - bPlusD) * w2,
             plusITimes (aMinusC, bMinusD) * w3 };
}

struct Pointers
{
    const float* xr;
    const float* xi;
    float* yr;
    float* yi;
};

/** The first pass (stride 1): four neighbouring sub-transforms per step, and a 4 × 4 transpose so
    that each one's four outputs, which belong side by side, are stored together.
*/
template <typename V>
CORVANE_FFT_INLINE Radix4Outputs<V> firstPassButterfly (Pointers io, const float* twiddles, int m, int p) noexcept
{
    // The twiddles of output k: its real parts, then its imaginary parts, m of each.
    const auto twiddle = [&] (int k)
    { return load<V> (twiddles + 2 * (k - 1) * m + p, twiddles + (2 * (k - 1) + 1) * m + p); };

    return radix4 (load<V> (io.xr + p, io.xi + p), load<V> (io.xr + p + m, io.xi + p + m),
                   load<V> (io.xr + p + 2 * m, io.xi + p + 2 * m), load<V> (io.xr + p + 3 * m, io.xi + p + 3 * m),
                   twiddle (1), twiddle (2), twiddle (3));
}

void firstRadix4Pass (Pointers io, const float* twiddles, int m) noexcept
{
    for (int p = 0; p < m; p += 4)
    {
        auto y = firstPassButterfly<Float4> (io, twiddles, m, p);

        transpose (y.y0.re, y.y1.re, y.y2.re, y.y3.re);
        transpose (y.y0.im, y.y1.im, y.y2.im, y.y3.im);

        auto* yr = io.yr + 4 * p;
        auto* yi = io.yi + 4 * p;
        store (yr, yi, y.y0);
        store (yr + 4, yi + 4, y.y1);
        store (yr + 8, yi + 8, y.y2);
        store (yr + 12, yi + 12, y.y3);
    }
}

/** A later pass (stride s ≥ 4, a multiple of V's width): one twiddle set per sub-transform, a
    register's width of strided columns per step.
*/
template <typename V>
CORVANE_FFT_INLINE void radix4Pass (Pointers io, const float* twiddles, int m, int s) noexcept
{
    const int quarter = m * s;

    for (int p = 0; p < m; ++p)
    {
        const Complex<V> w1{ broadcast (twiddles[p], V{}), broadcast (twiddles[m + p], V{}) };
        const Complex<V> w2{ broadcast (twiddles[2 * m + p], V{}), broadcast (twiddles[3 * m + p], V{}) };
        const Complex<V> w3{ broadcast (twiddles[4 * m + p], V{}), broadcast (twiddles[5 * m + p], V{}) };
        const int in = s * p, out = 4 * s * p;

        for (int q = 0; q < s; q += widthOf<V>)
        {
            const int a = in + q;
            const auto y = radix4 (load<V> (io.xr + a, io.xi + a), load<V> (io.xr + a + quarter, io.xi + a + quarter),
                                   load<V> (io.xr + a + 2 * quarter, io.xi + a + 2 * quarter),
                                   load<V> (io.xr + a + 3 * quarter, io.xi + a + 3 * quarter), w1, w2, w3);
            const int b = out + q;
            store (io.yr + b, io.yi + b, y.y0);
            store (io.yr + b + s, io.yi + b + s, y.y1);
            store (io.yr + b + 2 * s, io.yi + b + 2 * s, y.y2);
            store (io.yr + b + 3 * s, io.yi + b + 3 * s, y.y3);
        }
    }
}

/** The last radix-4 pass (one sub-transform of length 4 per column): its twiddles are all 1. */
template <typename V>
CORVANE_FFT_INLINE void lastRadix4Pass (Pointers io, int s) noexcept
{
    for (int q = 0; q < s; q += widthOf<V>)
    {
        const auto a = load<V> (io.xr + q, io.xi + q), b = load<V> (io.xr + q + s, io.xi + q + s);
        const auto c = load<V> (io.xr + q + 2 * s, io.xi + q + 2 * s),
                   d = load<V> (io.xr + q + 3 * s, io.xi + q + 3 * s);
        const auto aPlusC = a + c, aMinusC = a - c;
        const auto bPlusD = b + d, bMinusD = b - d;
        store (io.yr + q, io.yi + q, aPlusC + bPlusD);
        store (io.yr + q + s, io.yi + q + s, minusITimes (aMinusC, bMinusD));
        store (io.yr + q + 2 * s, io.yi + q + 2 * s, aPlusC - bPlusD);
        store (io.yr + q + 3 * s, io.yi + q + 3 * s, plusITimes (aMinusC, bMinusD));
    }
}

/** The last pass of an odd order: two-point transforms without twiddles. */
template <typename V>
CORVANE_FFT_INLINE void radix2Pass (Pointers io, int s) noexcept
{
    for (int q = 0; q < s; q += widthOf<V>)
    {
        const auto a = load<V> (io.xr + q, io.xi + q), b = load<V> (io.xr + q + s, io.xi + q + s);
        store (io.yr + q, io.yi + q, a + b);
        store (io.yr + q + s, io.yi + q + s, a - b);
    }
}

/** The passes after the first, in registers of four floats (SSE2, the x86-64 baseline) or, where
    the CPU has AVX2, eight. A stride of four stays at four floats. No FMA is named, so none appears.
*/
template <typename V>
CORVANE_FFT_INLINE void laterPass (Pointers io, const float* twiddles, int radix, int m, int s) noexcept
{
    if (radix == 2)
        radix2Pass<V> (io, s);
    else if (m == 1)
        lastRadix4Pass<V> (io, s);
    else
        radix4Pass<V> (io, twiddles, m, s);
}

void laterPass4 (Pointers io, const float* twiddles, int radix, int m, int s) noexcept
{
    laterPass<Float4> (io, twiddles, radix, m, s);
}

#if CORVANE_FFT_AVX2
__attribute__ ((target ("avx2"))) void laterPass8 (Pointers io, const float* twiddles, int radix, int m, int s) noexcept
{
    laterPass<Float8> (io, twiddles, radix, m, s);
}

/** Lanes 0-3 of a and of b, and lanes 4-7 of a and of b: the halves of two registers regrouped. */
CORVANE_FFT_INLINE Float8 lowHalves (Float8 a, Float8 b) noexcept
{
    return __builtin_shufflevector (a, b, 0, 1, 2, 3, 8, 9, 10, 11);
}
CORVANE_FFT_INLINE Float8 highHalves (Float8 a, Float8 b) noexcept
{
    return __builtin_shufflevector (a, b, 4, 5, 6, 7, 12, 13, 14, 15);
}

/** Stores the four outputs of two neighbouring groups: y[k] holds output k of the first group in
    its low half and of the second in its high half. The first group's outputs go to y + 4k, the
    second's to y + 4k + 16.
*/
CORVANE_FFT_INLINE void storeTwoGroups (float* y, const Float8& y0, const Float8& y1, const Float8& y2,
                                        const Float8& y3) noexcept
{
    store (y, lowHalves (y0, y1));
    store (y + 8, lowHalves (y2, y3));
    store (y + 16, highHalves (y0, y1));
    store (y + 24, highHalves (y2, y3));
}

/** _MM_TRANSPOSE4_PS in each half of four registers of eight. */
CORVANE_FFT_INLINE void transposeHalves (Float8& a, Float8& b, Float8& c, Float8& d) noexcept
{
    const Float8 t0 = __builtin_shufflevector (a, b, 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 t1 = __builtin_shufflevector (a, b, 2, 10, 3, 11, 6, 14, 7, 15);
    const Float8 t2 = __builtin_shufflevector (c, d, 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 t3 = __builtin_shufflevector (c, d, 2, 10, 3, 11, 6, 14, 7, 15);
    a = __builtin_shufflevector (t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    b = __builtin_shufflevector (t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    c = __builtin_shufflevector (t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    d = __builtin_shufflevector (t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
}

/** firstRadix4Pass eight sub-transforms at a time (m a multiple of 8): the four-float transposes
    happen in both halves, and the halves are regrouped on the way out.
*/
__attribute__ ((target ("avx2"))) void firstRadix4Pass8 (Pointers io, const float* twiddles, int m) noexcept
{
    for (int p = 0; p < m; p += 8)
    {
        auto y = firstPassButterfly<Float8> (io, twiddles, m, p);

        transposeHalves (y.y0.re, y.y1.re, y.y2.re, y.y3.re);
        transposeHalves (y.y0.im, y.y1.im, y.y2.im, y.y3.im);

        // Low halves: sub-transforms p to p + 3, to 4p on; high halves: p + 4 to p + 7, to 4p + 16 on.
        storeTwoGroups (io.yr + 4 * p, y.y0.re, y.y1.re, y.y2.re, y.y3.re);
        storeTwoGroups (io.yi + 4 * p, y.y0.im, y.y1.im, y.y2.im, y.y3.im);
    }
}

/** A radix-4 pass of stride 4 (m even), two sub-transforms per step: sub-transform p in the low
    half and p + 1 in the high half, each with its own twiddles.
*/
__attribute__ ((target ("avx2"))) void strideFourPass8 (Pointers io, const float* twiddles, int m) noexcept
{
    constexpr int s = 4;
    const int quarter = m * s;
    const auto pairOf = [] (float low, float high) { return Float8{ low, low, low, low, high, high, high, high }; };
    const auto twiddlePair = [&] (int k, int p)
    {
        const float* re = twiddles + 2 * (k - 1) * m;
        const float* im = re + m;
        return Complex<Float8>{ pairOf (re[p], re[p + 1]), pairOf (im[p], im[p + 1]) };
    };

    for (int p = 0; p < m; p += 2)
    {
        const int a = s * p;
        const auto y =
            radix4 (load<Float8> (io.xr + a, io.xi + a), load<Float8> (io.xr + a + quarter, io.xi + a + quarter),
                    load<Float8> (io.xr + a + 2 * quarter, io.xi + a + 2 * quarter),
                    load<Float8> (io.xr + a + 3 * quarter, io.xi + a + 3 * quarter), twiddlePair (1, p),
                    twiddlePair (2, p), twiddlePair (3, p));

        // Sub-transform p's outputs go to 16p + 4k, p + 1's to 16 (p + 1) + 4k.
        storeTwoGroups (io.yr + 4 * s * p, y.y0.re, y.y1.re, y.y2.re, y.y3.re);
        storeTwoGroups (io.yi + 4 * s * p, y.y0.im, y.y1.im, y.y2.im, y.y3.im);
    }
}

bool cpuHasAvx2() noexcept
{
    return lanes::cpuHasAvx2();
}
#else
void firstRadix4Pass8 (Pointers io, const float* twiddles, int m) noexcept
{
    firstRadix4Pass (io, twiddles, m);
}

void strideFourPass8 (Pointers io, const float* twiddles, int m) noexcept
{
    laterPass4 (io, twiddles, 4, m, 4);
}

void laterPass8 (Pointers io, const float* twiddles, int radix, int m, int s) noexcept
{
    laterPass4 (io, twiddles, radix, m, s);
}

bool cpuHasAvx2() noexcept
{
    return false;
}
#endif

// Asked once, when the library is loaded, never on the audio thread.
const bool avx2Available = cpuHasAvx2();
} // namespace

bool PackedRealFft::canUseWideRegisters() noexcept
{
    return avx2Available;
}

bool PackedRealFft::useWideRegisters (bool wide) noexcept
{
    wideRegisters = wide && avx2Available;
    return wideRegisters == wide;
}

PackedRealFft::PackedRealFft (int order)
    : size (1 << std::clamp (order, minimumOrder, maximumOrder))
    , wideRegisters (avx2Available)
{
    const auto n = (size_t) size;
    signalReal.resize (n);
    signalImag.resize (n);
    scratchReal.resize (n);
    scratchImag.resize (n);

    // Pass after pass, the sub-transform length falls by the radix and the stride grows by it.
    for (int length = size, stride = 1; length > 1;)
    {
        const int radix = length >= 4 ? 4 : 2;
        const int m = length / radix;
        stages.push_back ({ radix, m, stride, twiddleTable.size() });

        if (radix == 4)
        {
            twiddleTable.resize (twiddleTable.size() + 6 * (size_t) m);
            auto* table = twiddleTable.data() + stages.back().twiddles;

            for (int p = 0; p < m; ++p)
            {
                for (int k = 1; k <= 3; ++k)
                {
                    const double angle = -2.0 * 3.14159265358979323846 * (double) (k * p) / (double) length;
                    table[(2 * (k - 1)) * m + p] = (float) std::cos (angle);
                    table[(2 * (k - 1) + 1) * m + p] = (float) std::sin (angle);
                }
            }
        }

        length = m;
        stride *= radix;
    }

    resultReal = signalReal.data();
    resultImag = signalImag.data();
}

void PackedRealFft::perform() noexcept
{
    float* from[] = { signalReal.data(), signalImag.data() };
    float* to[] = { scratchReal.data(), scratchImag.data() };

    for (const auto& stage : stages)
    {
        const Pointers io { from[0], from[1], to[0], to[1] };
        const auto* twiddles = twiddleTable.data() + stage.twiddles;

        const bool wideRadix4 = wideRegisters && stage.radix == 4 && stage.subLength % 8 == 0;

        if (wideRadix4 && stage.stride == 1)
            firstRadix4Pass8 (io, twiddles, stage.subLength);
        else if (wideRadix4 && stage.stride == 4)
            strideFourPass8 (io, twiddles, stage.subLength);
        else if (stage.radix == 4 && stage.stride == 1)
            firstRadix4Pass (io, twiddles, stage.subLength);
        else if (wideRegisters && stage.stride % 8 == 0)
            laterPass8 (io, twiddles, stage.radix, stage.subLength, stage.stride);
        else
            laterPass4 (io, twiddles, stage.radix, stage.subLength, stage.stride);

        std::swap (from, to);
    }

    resultReal = from[0];
    resultImag = from[1];
}
} // namespace corvane
