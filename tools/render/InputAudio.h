#pragma once

#include "AudioHeader.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace corvane::render
{
/** An input file read once from start to end, never beyond the audio it really holds. A file whose
    header claims more than it holds gives what is there, and says how much was missing.
*/
class InputAudio
{
public:
    virtual ~InputAudio() = default;

    /** Opens a WAV, AIFF or FLAC file; the message says why it could not be. */
    static juce::Result open (const juce::File& file, const juce::String& role, std::unique_ptr<InputAudio>& result);

    /** Reads the next frames into the first numChannels channels. Returns how many were read:
        fewer than asked only at the end; -1 when the file turns out to be damaged (see getError).
    */
    virtual int read (float* const* destination, int numChannels, int numSamples) = 0;

    double sampleRate = 0.0;
    int numChannels = 0;
    int bitsPerSample = 0;
    bool isFloat = false;
    OutputFormat format = OutputFormat::sameAsInput;

    /** The length the header gives (a guide for progress); -1 when it gives none. */
    std::int64_t claimedLength = -1;
    std::int64_t framesRead = 0;

    const juce::String& getError() const { return error; }

    /** After the end: a warning when the header claimed more frames than the file held. */
    juce::String getShortfallWarning() const;

protected:
    juce::File file;
    juce::String role;
    juce::String error;
};
} // namespace corvane::render
