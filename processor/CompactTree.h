#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** An immutable copy of a ValueTree held in JUCE's binary tree format, deflated.

    The undo history keeps two whole-state snapshots per step and up to 30000 steps; as live trees
    that is tens of kilobytes of small allocations per step, so the history stores them packed and
    unpacks one only when undo or redo applies it. Property types survive the round trip, so the
    unpacked tree is equivalent to the one packed.
*/
class CompactTree
{
public:
    /** Keeps the compressor and its buffers between snapshots: setting a compressor up and
        tearing it down costs more than compressing one parameter tree.
    */
    class Packer
    {
    public:
        Packer();
        ~Packer();

        CompactTree pack (const juce::ValueTree& tree);

    private:
        struct Impl;
        std::unique_ptr<Impl> impl;

        JUCE_DECLARE_NON_COPYABLE (Packer)
    };

    CompactTree() = default;

    bool isValid() const noexcept { return data.getSize() > 0; }

    /** A new tree equal to the one packed; invalid for an empty CompactTree. */
    juce::ValueTree toValueTree() const;

    /** Bytes of packed data held. */
    size_t getPackedSize() const noexcept { return data.getSize(); }

private:
    juce::MemoryBlock data; // the unpacked size as a little-endian uint32, then the deflated bytes
};
