// Band operations used by the editor and by factory presets. Each writes parameters with host
// notification and, unless the caller already has one open, wraps itself in a transaction.
#include "CorvaneAudioProcessor.h"

using namespace corvane;

namespace
{
// A normalised difference this small is no change: it is below what a host can store.
constexpr float sameValueTolerance = 1.0e-7f;

/** Runs a band edit inside its own named transaction, unless the caller already has one open, in
    which case the edit joins it and the caller decides when the step ends. A transaction opened
    here is committed when the edit changed something and cancelled otherwise. While an undo has
    suspended recording in the middle of a gesture, the edit is applied and not recorded.
*/
template <typename Edit>
bool editInOwnTransaction (CorvaneAudioProcessor& processor, const juce::String& name, Edit&& edit)
{
    const bool opened = ! processor.isTransactionOpen() && ! processor.isRecordingSuspended();

    if (opened)
        processor.beginTransaction (name);

    const bool changed = edit();

    if (opened)
    {
        if (changed)
            processor.commitTransaction();
        else
            processor.cancelTransaction();
    }

    return changed;
}
} // namespace

bool CorvaneAudioProcessor::setParameterNotifyingHost (juce::RangedAudioParameter& parameter, float value,
                                                       bool onlyIfDifferent)
{
    const auto& range = parameter.getNormalisableRange();
    const float normalised = range.convertTo0to1 (range.snapToLegalValue (value));

    if (onlyIfDifferent && std::abs (normalised - parameter.getValue()) <= sameValueTolerance)
        return false;

    parameter.setValueNotifyingHost (normalised);
    return true;
}

bool CorvaneAudioProcessor::setBandParameter (int slot, int field, float value)
{
    auto* parameter = getBandParameter (slot, field);
    return parameter != nullptr && setParameterNotifyingHost (*parameter, value, true);
}

bool CorvaneAudioProcessor::setBandSettings (int slot, const BandSettings& settings, bool markModified)
{
    if (! juce::isPositiveAndBelow (slot, numBands))
        return false;

    const auto s = sanitise (settings);
    const std::array<float, numBandFields> values{ s.active ? 1.0f : 0.0f,
                                                   (float) s.source,
                                                   (float) s.detect,
                                                   s.frequency,
                                                   s.width,
                                                   s.threshold,
                                                   s.ratio,
                                                   s.attack,
                                                   s.release,
                                                   s.makeup };
    bool changed = false;

    // Every field is written, also after one has changed.
    for (int field = 0; field < numBandFields; ++field)
        changed = setBandParameter (slot, field, values[(size_t) field]) || changed;

    if (auto* bypass = getBandBypassParameter (slot))
        changed = setParameterNotifyingHost (*bypass, s.bypass ? 1.0f : 0.0f, true) || changed;

    if (changed && markModified && ! suppressModified.load())
        presetModified.store (true);

    return changed;
}

void CorvaneAudioProcessor::deactivateAllBands()
{
    for (int slot = 0; slot < numBands; ++slot)
    {
        setBandParameter (slot, activeField, 0.0f);

        if (auto* bypass = getBandBypassParameter (slot))
            setParameterNotifyingHost (*bypass, 0.0f, true);

        clearBandMeters (slot);
    }
}

int CorvaneAudioProcessor::addBand (const BandSettings& settings)
{
    const int slot = findFreeBandSlot();

    if (slot < 0)
        return -1;

    const auto writeBand = [&]
    {
        for (int field = 0; field < numBandFields; ++field)
            beginBandGesture (slot, field);

        auto copy = settings;
        copy.active = true;
        const bool changed = setBandSettings (slot, copy, true);

        if (changed)
            clearBandMeters (slot);

        for (int field = 0; field < numBandFields; ++field)
            endBandGesture (slot, field);

        return changed;
    };

    return editInOwnTransaction (*this, "Add Band", writeBand) ? slot : -1;
}

bool CorvaneAudioProcessor::deleteBand (int slot)
{
    if (! isBandActive (slot))
        return false;

    const auto switchOff = [&]
    {
        beginBandGesture (slot, activeField);
        bool changed = false;

        if (isBandActive (slot))
        {
            changed = setBandParameter (slot, activeField, 0.0f);
            clearBandMeters (slot);

            if (changed && ! suppressModified.load())
                presetModified.store (true);
        }

        endBandGesture (slot, activeField);
        return changed;
    };

    return editInOwnTransaction (*this, "Delete Band", switchOff);
}

bool CorvaneAudioProcessor::setBandBypass (int slot, bool bypassed)
{
    auto* parameter = getBandBypassParameter (slot);

    if (parameter == nullptr || ! isBandActive (slot))
        return false;

    const auto write = [&]
    {
        parameter->beginChangeGesture();
        const bool changed = setParameterNotifyingHost (*parameter, bypassed ? 1.0f : 0.0f, true);
        parameter->endChangeGesture();

        if (changed && ! suppressModified.load())
            presetModified.store (true);

        return changed;
    };

    return editInOwnTransaction (*this, bypassed ? "Bypass Band" : "Band Back In", write);
}

bool CorvaneAudioProcessor::editBand (int slot, const BandSettings& settings)
{
    return editInOwnTransaction (*this, "Edit Band", [&] { return setBandSettings (slot, settings, true); });
}
