#include "CorvaneAudioProcessor.h"

#include "SafeNumbers.h"
#include "SafeXml.h"

#include <cmath>

namespace
{
namespace StateProps
{
const juce::Identifier presetName{ "uiCurrentPresetName" };
const juce::Identifier presetIsUser{ "uiCurrentPresetIsUser" };
const juce::Identifier presetModified{ "uiCurrentPresetModified" };
const juce::Identifier windowWidth{ "uiSavedWindowWidth" };
const juce::Identifier windowHeight{ "uiSavedWindowHeight" };
const juce::Identifier windowSizeSet{ "uiSavedWindowSizeSet" };
} // namespace StateProps

constexpr const char* noPresetName = "Presets";

// The header AudioProcessor::copyXmlToBinary writes: magic "VC2!", then the text's length.
constexpr juce::uint32 stateBlobMagic = 0x21324356;
constexpr int stateBlobHeaderSize = 8;

/** What AudioProcessor::getXmlFromBinary reads (the shorter of the stored length and the bytes
    present), through the safe reader: text it refuses leaves the state as it was.
*/
std::unique_ptr<juce::XmlElement> readStateBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= stateBlobHeaderSize
        || juce::ByteOrder::littleEndianInt (data) != stateBlobMagic)
        return {};

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (storedLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + stateBlobHeaderSize;
    return SafeXml::parse (text, (size_t) juce::jmin (sizeInBytes - stateBlobHeaderSize, storedLength));
}
/** The tree with every parameter value that is not a finite number taken out, so that parameter
    falls back to its default: JUCE would otherwise store a "nan" or "inf" from outside as it is, for
    the engine, the editor and the next saved state to trip over. The text is read with our own
    reader first; a finite value written with an exponent JUCE's reader would overflow on (a zero can
    carry any exponent) is written again plainly before JUCE reads it.
*/
juce::ValueTree withFiniteParameterValues (juce::ValueTree tree)
{
    static const juce::Identifier value{ "value" };

    for (auto child : tree)
    {
        if (! child.hasProperty (value))
            continue;

        const auto& property = child.getProperty (value);
        const auto number = SafeNumbers::toDouble (property);

        if (! number.has_value() || ! std::isfinite (*number))
            child.removeProperty (value, nullptr);
        else if (property.isString() && SafeNumbers::hasOverlongExponent (property.toString()))
            child.setProperty (value, juce::String (*number), nullptr);
    }

    return tree;
}

/** The tree with an entry, without a value, for every parameter it does not name: JUCE would keep
    such a parameter where it stands, while a state saved before the parameter existed means it
    at its default.
*/
juce::ValueTree withEveryParameter (juce::ValueTree tree)
{
    static const juce::Identifier parameterType{ "PARAM" }, id{ "id" };

    for (const auto& name : corvane::getAllParameterIds())
        if (! tree.getChildWithProperty (id, name).isValid())
            tree.appendChild (juce::ValueTree (parameterType, { { id, name } }), nullptr);

    return tree;
}
} // namespace

juce::ValueTree CorvaneAudioProcessor::captureState() const
{
    // copyState flushes the parameters into the tree and deep-copies it under the tree's lock.
    auto state = const_cast<juce::AudioProcessorValueTreeState&> (parameters).copyState();

    {
        const juce::ScopedLock lock (presetInfoLock);
        state.setProperty (StateProps::presetName, currentPresetName, nullptr);
        state.setProperty (StateProps::presetIsUser, currentPresetIsUser, nullptr);
    }

    state.setProperty (StateProps::presetModified, presetModified.load(), nullptr);
    state.setProperty (StateProps::windowWidth, (double) savedWindowWidth.load(), nullptr);
    state.setProperty (StateProps::windowHeight, (double) savedWindowHeight.load(), nullptr);
    state.setProperty (StateProps::windowSizeSet, savedWindowSizeSet.load(), nullptr);
    return state;
}

void CorvaneAudioProcessor::applyState (const juce::ValueTree& tree, bool restorePresetInfo)
{
    if (! tree.isValid())
        return;

    const juce::ScopedLock audioLock (getCallbackLock());
    applyStateGliding (tree, restorePresetInfo);
    resetBandEngines();
}

void CorvaneAudioProcessor::applyStateGliding (const juce::ValueTree& tree, bool restorePresetInfo)
{
    if (! tree.isValid())
        return;

    const auto name = tree.getProperty (StateProps::presetName, noPresetName).toString();
    const bool isUser = SafeNumbers::toBool (tree.getProperty (StateProps::presetIsUser), false);
    const bool modified = SafeNumbers::toBool (tree.getProperty (StateProps::presetModified), false);
    const float width = (float) SafeNumbers::toDouble (tree.getProperty (StateProps::windowWidth))
                            .value_or ((double) savedWindowWidth.load());
    const float height = (float) SafeNumbers::toDouble (tree.getProperty (StateProps::windowHeight))
                             .value_or ((double) savedWindowHeight.load());
    const bool sizeSet = SafeNumbers::toBool (tree.getProperty (StateProps::windowSizeSet), false);

    suppressModified.store (true);
    parameters.replaceState (withEveryParameter (withFiniteParameterValues (withoutSlotData (tree.createCopy()))));
    suppressModified.store (false);

    if (restorePresetInfo)
        setCurrentPreset (name, isUser, modified);

    if (sizeSet)
    {
        savedWindowWidth.store (width);
        savedWindowHeight.store (height);
    }

    savedWindowSizeSet.store (sizeSet);
}

void CorvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    if (const auto xml = captureHostState().createXml())
        copyXmlToBinary (*xml, destination);
}

void CorvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readStateBlob (data, sizeInBytes);

    if (xml == nullptr)
        return;

    applyHostState (juce::ValueTree::fromXml (*xml));
    cancelTransaction();
    undoManager.clearUndoHistory();
}

void CorvaneAudioProcessor::setCurrentPreset (const juce::String& name, bool isUser, bool modified)
{
    {
        const juce::ScopedLock lock (presetInfoLock);
        currentPresetName = name.isEmpty() ? juce::String (noPresetName) : name;
        currentPresetIsUser = isUser;
    }

    presetModified.store (modified);
}

juce::String CorvaneAudioProcessor::getCurrentPresetName() const
{
    const juce::ScopedLock lock (presetInfoLock);
    return currentPresetName;
}

bool CorvaneAudioProcessor::isCurrentPresetUser() const
{
    const juce::ScopedLock lock (presetInfoLock);
    return currentPresetIsUser;
}

juce::String CorvaneAudioProcessor::getCurrentPresetDisplayName() const
{
    auto name = getCurrentPresetName();

    if (name.isEmpty())
        name = noPresetName;

    return presetModified.load() ? name + " *" : name;
}

void CorvaneAudioProcessor::setSavedWindowSize (float width, float height) noexcept
{
    savedWindowWidth.store (width);
    savedWindowHeight.store (height);
    savedWindowSizeSet.store (true);
}
