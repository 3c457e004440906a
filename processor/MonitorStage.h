#pragma once

#include "BandModel.h"
#include "Biquad.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvane
{
/** One band heard alone at the end of the chain: its part of the output (solo), or what its
    detector hears (listen). The stage crossfades between the output and the band's signal, and
    from one band or kind of monitoring to another through the plain output, so switching never
    clicks. Audio thread only; plain data, never allocates.
*/
class MonitorStage
{
public:
    enum class Kind
    {
        off,
        solo,
        listen
    };

    /** What is monitored: the band's sanitised settings say where its filter sits and what its
        detector listens to.
    */
    struct Request
    {
        Kind kind = Kind::off;
        int band = -1;
        BandSettings settings;

        bool sameTarget (const Request& other) const noexcept { return kind == other.kind && band == other.band; }
    };

    /** The signals of one block: the output built so far (changed in place; right is null for a
        mono output), the cleaned input and the sidechain the detectors read.
    */
    struct Signals
    {
        float* outLeft;
        float* outRight;
        const float *dryLeft, *dryRight, *sideLeft, *sideRight;
        int length;
    };

    void prepare (double sampleRate);

    /** Ends monitoring at once, as when the audio starts again. */
    void reset() noexcept;

    /** Takes the request for this block, then blends the monitored signal into the output. Off and
        faded out, the output is left exactly as it is.
    */
    void process (const Request& request, const Signals& signals) noexcept;

    /** The signal a request monitors, for one sample, before its filter: the output for solo; the
        detector's source for listen (main, sidechain, or both summed), per channel.
    */
    static float sourceSample (const Request& request, float out, float dry, float side) noexcept;

    /** Whether the request's signal is band-passed: solo for every band narrower than the whole
        spectrum, listen where the band's detector filters.
    */
    static bool isFiltered (const Request& request) noexcept;

    /** The band-pass the request is heard through (the band's detector design). */
    static BiquadDesign filterDesign (const Request& request, double sampleRate);

private:
    void start (const Request& request) noexcept;

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    double rate = 44100.0;
    Request current;
    Smoother amount;
    BiquadCoefficients coefficients;
    BiquadState left, right;
    float designedFrequency = 0.0f, designedWidth = 0.0f;
};
} // namespace corvane
