/*
 * Builds the VST3 class ID string and a .vstpreset file: a header with that ID, then the state,
 * then a chunk list whose one 'Comp' entry points back at the state.
 */
#include "VstPresetFile.h"

namespace corvane::bundle
{
juce::String vst3ComponentClassId (juce::uint32 manufacturerCode, juce::uint32 pluginCode)
{
    // JUCE's VST3 wrapper declares its component's ID as these two words followed by the
    // manufacturer and plug-in codes.
    const juce::uint32 words[]{ 0xABCDEF01, 0x9182FAEB, manufacturerCode, pluginCode };
    juce::String id;

    // Padding each word to 8 digits keeps the ID at the 32 characters makeVstPresetFile asserts;
    // for example, 0x1A gives 0000001A.
    for (const auto word : words)
        id << juce::String::toHexString ((juce::int64) word).paddedLeft ('0', 8).toUpperCase();

    return id;
}

juce::MemoryBlock makeVstPresetFile (const juce::String& classId, const juce::MemoryBlock& componentState)
{
    jassert (classId.length() == 32);

    // Tag, version, ID and list offset make 48 bytes, so a 100-byte state puts the chunk list at
    // 148.
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
    const auto chunkListOffset = headerSize + (juce::int64) componentState.getSize();

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1); // format version
    out.write (classId.toRawUTF8(), 32);
    out.writeInt64 (chunkListOffset);

    out << componentState;

    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (headerSize);
    out.writeInt64 ((juce::int64) componentState.getSize());

    return out.getMemoryBlock();
}
} // namespace corvane::bundle
