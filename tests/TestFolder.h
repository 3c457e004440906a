#pragma once

#include <juce_core/juce_core.h>

/** A fresh, empty folder under the system's temporary folder, removed with everything in it. */
struct TestFolder
{
    TestFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("corvane-test", "", false))
    {
        folder.createDirectory();
    }

    ~TestFolder() { folder.deleteRecursively(); }

    const juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TestFolder)
};
