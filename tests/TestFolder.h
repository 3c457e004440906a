#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

/** A fresh, empty folder under the system's temporary folder, removed with everything in it. Made
    by mkdtemp, so tests that ctest runs in parallel processes never share one.
*/
struct TestFolder
{
    TestFolder()
        : folder (makeFolder())
    {
    }

    ~TestFolder() { folder.deleteRecursively(); }

    const juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TestFolder)

private:
    static juce::File makeFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName().toStdString()
                       + "/corvane-test-XXXXXX";

        // Without a folder every name would land in the temporary folder itself: stop the test instead.
        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot make a test folder: " + std::string (std::strerror (errno)));

        return juce::File (pattern);
    }
};
