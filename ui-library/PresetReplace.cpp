#include "PresetReplace.h"

juce::String findFreeBackupName (const PresettableProcessor& processor, const juce::String& target)
{
    const auto base = target + "__backup";
    auto candidate = base;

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

    processor.renameUserPreset (backup, target);
    return false;
}
