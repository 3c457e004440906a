#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

/** Registers of float lanes for the band engine's side-by-side loops, as GCC and Clang vector
    extensions. Elsewhere the engine runs its plain scalar loops.
*/
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    #define CORVANE_LANE_VECTORS 1
    #define CORVANE_ALWAYS_INLINE __attribute__ ((always_inline))
#else
    #define CORVANE_LANE_VECTORS 0
    #define CORVANE_ALWAYS_INLINE
#endif

#if CORVANE_LANE_VECTORS
// The helpers below pass wide vectors by value, which GCC flags as an ABI change outside AVX code;
// they are always inlined into the functions built for those registers, so no call crosses it.
    #pragma GCC diagnostic ignored "-Wpsabi"

namespace corvane::lanes
{
/** Width lanes in one register. GCC and Clang lower these to SSE, AVX or AVX-512 as the function
    they are inlined into allows; elementwise, every operation is the scalar one.
*/
/** Whether this CPU has AVX2. Asked once, when the library is loaded, never on the audio thread. */
inline bool cpuHasAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}

template <int Width>
struct VectorTypes;

template <>
struct VectorTypes<4>
{
    typedef float Float __attribute__ ((vector_size (16)));
    typedef std::int32_t Mask __attribute__ ((vector_size (16)));
};

template <>
struct VectorTypes<8>
{
    typedef float Float __attribute__ ((vector_size (32)));
    typedef std::int32_t Mask __attribute__ ((vector_size (32)));
};

template <int Width>
struct Register
{
    using Float = typename VectorTypes<Width>::Float;
    using Mask = typename VectorTypes<Width>::Mask;
    static_assert (sizeof (Float) == Width * sizeof (float) && sizeof (Mask) == Width * sizeof (std::int32_t));

    CORVANE_ALWAYS_INLINE static Float load (const float* p) noexcept
    {
        Float v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    CORVANE_ALWAYS_INLINE static void store (float* p, Float v) noexcept { std::memcpy (p, &v, sizeof (v)); }

    CORVANE_ALWAYS_INLINE static Mask loadFlags (const std::int32_t* p) noexcept
    {
        Mask v;
        std::memcpy (&v, p, sizeof (v));
        return v != Mask{};
    }

    CORVANE_ALWAYS_INLINE static Float broadcast (float x) noexcept
    {
        // x copied into every lane (not 0 + x, which would turn −0 into +0); compilers emit one
        // broadcast for the loop.
        Float v{};

        for (int i = 0; i < Width; ++i)
            v[i] = x;

        return v;
    }

    CORVANE_ALWAYS_INLINE static Float finitePowerOrZero (Float x) noexcept
    {
        return ((x >= Float{}) & (x <= broadcast (FLT_MAX))) ? x : Float{};
    }
};
} // namespace corvane::lanes
#endif
