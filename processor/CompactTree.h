#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** An immutable copy of a ValueTree held in JUCE's binary tree format, GZIP-compressed.

    The undo history keeps two whole-state snapshots per step and up to 30000 steps; as live trees
    that is tens of kilobytes of small allocations per step, so the history stores them packed and
    unpacks one only when undo or redo applies it. Property types survive the round trip, so the
    unpacked tree is equivalent to the one packed.
*/
class CompactTree
{
public:
    CompactTree() = default;
    explicit CompactTree (const juce::ValueTree& tree);

    bool isValid() const noexcept { return data.getSize() > 0; }

    /** A new tree equal to the one packed; invalid for an empty CompactTree. */
    juce::ValueTree toValueTree() const;

    /** Bytes of packed data held. */
    size_t getPackedSize() const noexcept { return data.getSize(); }

private:
    juce::MemoryBlock data;
};
