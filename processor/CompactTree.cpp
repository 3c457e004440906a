#include "CompactTree.h"

CompactTree::CompactTree (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    juce::MemoryOutputStream packed;

    {
        // Level 1: a parameter tree compresses almost as well as at the default level, at a
        // fraction of the time, and commits happen on every gesture.
        juce::GZIPCompressorOutputStream zipped (packed, 1);
        tree.writeToStream (zipped);
    }

    data = juce::MemoryBlock (packed.getData(), packed.getDataSize());
}

juce::ValueTree CompactTree::toValueTree() const
{
    if (! isValid())
        return {};

    juce::MemoryInputStream packed (data, false);
    juce::GZIPDecompressorInputStream unzipped (packed);
    return juce::ValueTree::readFromStream (unzipped);
}
