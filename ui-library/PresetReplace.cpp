/*
 * Replaces one user preset with another by renaming: the target is parked under a free backup
 * name, the source takes its name, and the backup is then deleted, or renamed back if the source
 * could not move.
 */
#include "PresetReplace.h"

#include "PresetLibrary.h"

#include <cstring>

juce::String findFreeBackupName (const PresettableProcessor& processor, const juce::String& target)
{
    // The suffix must survive the cut to the longest file name, or the backup would be the target.
    const auto room = PresetLibrary::maxNameBytes - std::strlen ("__backup9999");
    auto stem = target;

    // Whole characters are dropped, so a multi-byte character is never split.
    while (stem.getNumBytesAsUTF8() > room)
        stem = stem.dropLastCharacters (1);

    const auto base = stem + "__backup";
    auto candidate = base;

    // The name check ignores case.
    for (int number = 1; processor.getUserPresetNames().contains (candidate, true); ++number)
        candidate = base + juce::String (number);

    return candidate;
}

bool replacePresetByRename (PresettableProcessor& processor, const juce::String& source, const juce::String& target)
{
    const auto backup = findFreeBackupName (processor, target);

    if (! processor.renameUserPreset (target, backup))
        return false;

    if (processor.renameUserPreset (source, target))
    {
        processor.deleteUserPreset (backup);
        return true;
    }

    // Puts the target back under its own name.
    processor.renameUserPreset (backup, target);
    return false;
}
