#pragma once

#include <string>

/** Where the built bundles are; filled in from the command line by the test program's main. */
struct HostTestOptions
{
    std::string vst3Bundle; // the Corvane.vst3 folder
    std::string lv2Folder;  // the folder that holds Corvane.lv2
    std::string lv2Uri;
    std::string vst3Presets; // the folder the factory presets are written to as .vstpreset files
    std::string fixtures;    // tests/host/fixtures
};

const HostTestOptions& getHostTestOptions();
