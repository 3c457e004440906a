#include "PackedRealFft.h"

#include <algorithm>
#include <cmath>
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

/** Four complex numbers in split form. */
struct Complex4
{
    Float4 re, im;
};

inline Complex4 load (const float* re, const float* im) noexcept { return { load (re), load (im) }; }

inline void store (float* re, float* im, Complex4 x) noexcept
{
    store (re, x.re);
    store (im, x.im);
}

inline Complex4 operator+ (Complex4 a, Complex4 b) noexcept { return { a.re + b.re, a.im + b.im }; }
inline Complex4 operator- (Complex4 a, Complex4 b) noexcept { return { a.re - b.re, a.im - b.im }; }
inline Complex4 operator* (Complex4 a, Complex4 w) noexcept
{
    return { a.re * w.re - a.im * w.im, a.re * w.im + a.im * w.re };
}

/** a − i·b */
inline Complex4 minusITimes (Complex4 a, Complex4 b) noexcept { return { a.re + b.im, a.im - b.re }; }
/** a + i·b */
inline Complex4 plusITimes (Complex4 a, Complex4 b) noexcept { return { a.re - b.im, a.im + b.re }; }

struct Radix4Outputs
{
    Complex4 y0, y1, y2, y3;
};

/** The forward radix-4 butterfly on a, b, c, d (a sub-transform's quarters), followed by the
    twiddles of outputs 1 to 3.
*/
inline Radix4Outputs radix4 (Complex4 a, Complex4 b, Complex4 c, Complex4 d, Complex4 w1, Complex4 w2,
                             Complex4 w3) noexcept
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
void firstRadix4Pass (Pointers io, const float* twiddles, int m) noexcept
{
    const auto* w1r = twiddles;
    const auto* w1i = w1r + m;
    const auto* w2r = w1i + m;
    const auto* w2i = w2r + m;
    const auto* w3r = w2i + m;
    const auto* w3i = w3r + m;

    for (int p = 0; p < m; p += 4)
    {
        auto y = radix4 (load (io.xr + p, io.xi + p), load (io.xr + p + m, io.xi + p + m),
                         load (io.xr + p + 2 * m, io.xi + p + 2 * m), load (io.xr + p + 3 * m, io.xi + p + 3 * m),
                         load (w1r + p, w1i + p), load (w2r + p, w2i + p), load (w3r + p, w3i + p));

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

/** A later pass (stride s ≥ 4): one twiddle set per sub-transform, four strided columns per step. */
void radix4Pass (Pointers io, const float* twiddles, int m, int s) noexcept
{
    const int quarter = m * s;

    for (int p = 0; p < m; ++p)
    {
        const Complex4 w1 { broadcast (twiddles[p]), broadcast (twiddles[m + p]) };
        const Complex4 w2 { broadcast (twiddles[2 * m + p]), broadcast (twiddles[3 * m + p]) };
        const Complex4 w3 { broadcast (twiddles[4 * m + p]), broadcast (twiddles[5 * m + p]) };
        const int in = s * p, out = 4 * s * p;

        for (int q = 0; q < s; q += 4)
        {
            const int a = in + q;
            const auto y = radix4 (load (io.xr + a, io.xi + a), load (io.xr + a + quarter, io.xi + a + quarter),
                                   load (io.xr + a + 2 * quarter, io.xi + a + 2 * quarter),
                                   load (io.xr + a + 3 * quarter, io.xi + a + 3 * quarter), w1, w2, w3);
            const int b = out + q;
            store (io.yr + b, io.yi + b, y.y0);
            store (io.yr + b + s, io.yi + b + s, y.y1);
            store (io.yr + b + 2 * s, io.yi + b + 2 * s, y.y2);
            store (io.yr + b + 3 * s, io.yi + b + 3 * s, y.y3);
        }
    }
}

/** The last radix-4 pass (one sub-transform of length 4 per column): its twiddles are all 1. */
void lastRadix4Pass (Pointers io, int s) noexcept
{
    for (int q = 0; q < s; q += 4)
    {
        const auto a = load (io.xr + q, io.xi + q), b = load (io.xr + q + s, io.xi + q + s);
        const auto c = load (io.xr + q + 2 * s, io.xi + q + 2 * s), d = load (io.xr + q + 3 * s, io.xi + q + 3 * s);
        const auto aPlusC = a + c, aMinusC = a - c;
        const auto bPlusD = b + d, bMinusD = b - d;
        store (io.yr + q, io.yi + q, aPlusC + bPlusD);
        store (io.yr + q + s, io.yi + q + s, minusITimes (aMinusC, bMinusD));
        store (io.yr + q + 2 * s, io.yi + q + 2 * s, aPlusC - bPlusD);
        store (io.yr + q + 3 * s, io.yi + q + 3 * s, plusITimes (aMinusC, bMinusD));
    }
}

/** The last pass of an odd order: two-point transforms without twiddles. */
void radix2Pass (Pointers io, int s) noexcept
{
    for (int q = 0; q < s; q += 4)
    {
        const auto a = load (io.xr + q, io.xi + q), b = load (io.xr + q + s, io.xi + q + s);
        store (io.yr + q, io.yi + q, a + b);
        store (io.yr + q + s, io.yi + q + s, a - b);
    }
}
} // namespace

PackedRealFft::PackedRealFft (int order)
    : size (1 << std::clamp (order, minimumOrder, maximumOrder))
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

        if (stage.radix == 2)
            radix2Pass (io, stage.stride);
        else if (stage.stride == 1)
            firstRadix4Pass (io, twiddles, stage.subLength);
        else if (stage.subLength == 1)
            lastRadix4Pass (io, stage.stride);
        else
            radix4Pass (io, twiddles, stage.subLength, stage.stride);

        std::swap (from, to);
    }

    resultReal = from[0];
    resultImag = from[1];
}

PackedRealFft::Magnitudes PackedRealFft::getMagnitudes (int bin) const noexcept
{
    // With Z = A + iB for real a and b: A[k] = (Z[k] + conj Z[N−k]) / 2, B[k] = (Z[k] − conj Z[N−k]) / 2i.
    const auto k = (size_t) bin & (size_t) (size - 1);
    const auto mirror = ((size_t) size - k) & (size_t) (size - 1);
    const float zr = resultReal[k], zi = resultImag[k];
    const float mr = resultReal[mirror], mi = resultImag[mirror];

    const float firstRe = zr + mr, firstIm = zi - mi;
    const float secondRe = zr - mr, secondIm = zi + mi;
    return { 0.5f * std::sqrt (firstRe * firstRe + firstIm * firstIm),
             0.5f * std::sqrt (secondRe * secondRe + secondIm * secondIm) };
}
} // namespace corvane
