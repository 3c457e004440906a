#pragma once

#include <juce_core/juce_core.h>

/** The product's identity and the editor's window geometry constants.

    The preset library and the settings file build their folder and file names from it, so every
    component that needs a name takes one of these rather than spelling the names out again.
*/
struct ProductInfo
{
    juce::String productName { "Corvane" };
    juce::String version { "1.0.1" };
    juce::String makerName { "Tamblewood" };
    juce::String makerFolderName { "Tamblewood" }; // the maker name without blanks
    float defaultSizeFraction = 0.7f;              // first-open height as a fraction of the usable screen height
    float aspectRatio = 1.68f;                     // width / height
    float menuBarFraction = 0.09f;                 // menu bar height as a fraction of the editor height
    float minimumWidth = 500.0f;
    float maximumWidth = 1840.0f;

    /** "version_" + version, the name of the per-version folder. */
    juce::String getVersionFolderName() const { return "version_" + version; }
};
