#pragma once

#include "PresettableProcessor.h"

/** target + "__backup", or with 1, 2, ... appended while the user preset list already holds that
    name (ignoring case). The list is fetched again for each candidate.
*/
juce::String findFreeBackupName (const PresettableProcessor& processor, const juce::String& target);

/** Renames source onto the existing preset target: target goes to a backup name first, source
    takes its name, then the backup is deleted. When source cannot take the name, target is put
    back. Returns true when source now holds target's name; the caller then refreshes its menu and
    tells the user.
*/
bool replacePresetByRename (PresettableProcessor& processor, const juce::String& source, const juce::String& target);
