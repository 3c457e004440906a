#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace corvane
{
/** Forward FFT of two real signals of 2^order samples at once. The first signal is the real part
    and the second the imaginary part of one complex transform, and the two spectra are separated
    afterwards through conjugate symmetry, so two real spectra cost one complex transform.
    The magnitudes are those of a real forward transform of each signal, unscaled, as
    juce::dsp::FFT::performFrequencyOnlyForwardTransform gives them.

    The complex transform is a self-sorting (Stockham) radix-4 one on split real and imaginary
    arrays, with a radix-2 pass at the end for odd orders. Buffers and twiddles are made at
    construction; perform() neither allocates nor locks, so it may run on the audio thread.
*/
class PackedRealFft
{
public:
    static constexpr int minimumOrder = 4;
    static constexpr int maximumOrder = 16;

    /** order is clamped to minimumOrder…maximumOrder. */
    explicit PackedRealFft (int order);

    int getSize() const noexcept { return size; }

    /** Where the two signals go before perform(): getSize() samples each. perform() overwrites
        both.
    */
    float* getFirstSignal() noexcept { return signalReal.data(); }
    float* getSecondSignal() noexcept { return signalImag.data(); }

    void perform() noexcept;

    /** Whether this CPU has registers of eight floats (AVX2); perform() uses them where it has
        them, chosen when the library is loaded. Both widths compute the same bits.
    */
    static bool canUseWideRegisters() noexcept;

    /** For tests: true when the width asked for is now in use. */
    bool useWideRegisters (bool wide) noexcept;

    struct Magnitudes
    {
        float first, second;
    };

    /** After perform(): |X[bin]| of both signals, for bin 0 to getSize() / 2. */
    Magnitudes getMagnitudes (int bin) const noexcept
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

private:
    struct Stage
    {
        int radix;       // 4, or 2 for the last pass of an odd order
        int subLength;   // m: the sub-transform length divided by the radix
        int stride;      // s: how many interleaved sub-transforms this pass works on
        size_t twiddles; // offset into twiddleTable: 6 arrays of m values (w, w², w³; real, imaginary)
    };

    int size;
    bool wideRegisters;
    std::vector<Stage> stages;
    std::vector<float> twiddleTable;
    std::vector<float> signalReal, signalImag, scratchReal, scratchImag;
    const float* resultReal = nullptr;
    const float* resultImag = nullptr;
};
} // namespace corvane
