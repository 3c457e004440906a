/*
 * Holds a fixed table of ten named presets, each a list of band rows, built once on first use and
 * handed out by reference. A lookup by exact name walks that table in menu order and returns a
 * pointer into it, or null when nothing matches. The fallback band is the first row of the first
 * preset. Each row turns into full band settings, with the fields it does not carry set to fixed
 * values.
 */
#include "FactoryPresets.h"


namespace corvane
{
// Copies the seven numbers unchanged; active is always true, and source and detect are always 0.
BandSettings FactoryBand::toSettings() const
{
    BandSettings s;
    s.active = true;
    s.source = 0;
    s.detect = 0;
    s.frequency = frequency;
    s.width = width;
    s.threshold = threshold;
    s.ratio = ratio;
    s.attack = attack;
    s.release = release;
    s.makeup = makeup;
    return s;
}

// The table is a function-local static, so it is built on the first call, and pointers into it
// stay valid for the rest of the program.
const std::array<FactoryPreset, 10>& getFactoryPresets()
{
    // frequency (Hz), width (oct), threshold (dB), ratio, attack (ms), release (ms), makeup (dB)
    static const std::array<FactoryPreset, 10> presets { {
        { "Broadband Control", { { 1000.0f, 10.0f, -18.0f, 2.5f, 20.0f, 150.0f, 0.0f } } },
        { "Vocal Smooth",
          { { 3200.0f, 1.7f, -28.0f, 3.2f, 4.0f, 85.0f, 0.0f },
            { 7800.0f, 1.2f, -31.0f, 4.0f, 1.5f, 65.0f, 0.0f },
            { 1000.0f, 10.0f, -20.0f, 2.0f, 18.0f, 140.0f, 1.0f } } },
        { "De-Harsh",
          { { 3800.0f, 1.1f, -27.0f, 4.5f, 2.5f, 75.0f, 0.0f }, { 7200.0f, 1.0f, -30.0f, 5.0f, 1.2f, 55.0f, 0.0f } } },
        { "Low-End Tamer",
          { { 75.0f, 1.5f, -23.0f, 3.0f, 25.0f, 190.0f, 0.0f }, { 220.0f, 1.3f, -25.0f, 2.5f, 15.0f, 150.0f, 0.0f } } },
        { "Bass Control",
          { { 85.0f, 1.4f, -22.0f, 3.5f, 30.0f, 180.0f, 0.0f },
            { 700.0f, 1.8f, -25.0f, 2.5f, 12.0f, 120.0f, 0.0f },
            { 1000.0f, 10.0f, -17.0f, 2.0f, 25.0f, 170.0f, 0.0f } } },
        { "Drum Punch",
          { { 95.0f, 1.5f, -20.0f, 3.0f, 28.0f, 130.0f, 0.0f },
            { 3500.0f, 1.8f, -19.0f, 2.3f, 12.0f, 90.0f, 0.0f },
            { 1000.0f, 10.0f, -14.0f, 2.0f, 30.0f, 160.0f, 0.5f } } },
        { "Mix Glue + Low Control",
          { { 1000.0f, 10.0f, -14.0f, 1.8f, 30.0f, 220.0f, 0.5f }, { 120.0f, 2.0f, -22.0f, 2.8f, 22.0f, 170.0f, 0.0f } } },
        { "Guitar Edge Control",
          { { 2600.0f, 1.2f, -25.0f, 3.5f, 3.0f, 70.0f, 0.0f }, { 5200.0f, 1.4f, -28.0f, 4.0f, 2.0f, 65.0f, 0.0f } } },
        { "Mastering Gentle",
          { { 1000.0f, 10.0f, -12.0f, 1.5f, 35.0f, 260.0f, 0.5f },
            { 180.0f, 2.2f, -22.0f, 2.0f, 25.0f, 190.0f, 0.0f },
            { 4200.0f, 2.0f, -24.0f, 2.0f, 8.0f, 110.0f, 0.0f } } },
        { "Three-Zone Control",
          { { 110.0f, 2.0f, -23.0f, 3.0f, 24.0f, 180.0f, 0.0f },
            { 1100.0f, 2.4f, -22.0f, 2.4f, 14.0f, 130.0f, 0.0f },
            { 6500.0f, 2.0f, -26.0f, 3.2f, 3.0f, 80.0f, 0.0f } } },
    } };

    return presets;
}

const FactoryPreset* findFactoryPreset (const juce::String& name)
{
    // Stops at the first exact, case-sensitive match in menu order.
    for (const auto& preset : getFactoryPresets())
        if (name == preset.name)
            return &preset;

    return nullptr;
}

// Returns a copy of the first row of "Broadband Control": 1000 Hz, 10 octaves wide, −18 dB
// threshold, ratio 2.5, 20 ms attack, 150 ms release, no makeup.
FactoryBand getFallbackFactoryBand() { return getFactoryPresets().front().bands.front(); }
} // namespace corvane
