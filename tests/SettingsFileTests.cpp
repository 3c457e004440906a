/*
 * Tests for SettingsFile, which keeps two GUI-scale settings in an XML properties file under a
 * chosen base folder. They cover reading each key or its default, and trimming and limiting preset
 * values. They check that writes reach disk at once and that a second instance reads them. Files
 * that would harm JUCE's parser are left on disk while saves stay in memory, and damaged files are
 * moved to a ".damaged" sibling and replaced on the next save. setAsideIfUnreadable is also tested
 * on its own.
 */
#include "SettingsFile.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

namespace
{
// One read case. A null fileText means no file is created; the two expect fields are what the two
// getters must return afterwards.
struct SettingsCase
{
    const char* name;
    const char* fileText; // nullptr: no file
    bool expectAutoSave;
    const char* expectDefault;
};

// Lets gtest show a failing case by its name.
void PrintTo (const SettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

// The settings object is initialised before any case text is written, so the getters must pick up
// a file that appears after initialise.
struct Settings
{
    Settings()
    {
        settings.setBaseFolder (temp.folder);
        settings.initialise (ProductInfo());
    }

    // The path SettingsFile is expected to use under its base folder, built by hand so tests can
    // plant or inspect the text.
    juce::File file() const { return temp.folder.getChildFile ("Tamblewood/Corvane/version_1.0.1/Corvane.settings"); }

    TestFolder temp;
    SettingsFile settings;
};

class SettingsReadTest : public ::testing::TestWithParam<SettingsCase>
{
};
} // namespace

TEST_P (SettingsReadTest, ReadsEachKeyOrItsDefault)
{
    Settings s;

    if (GetParam().fileText != nullptr)
    {
        s.file().getParentDirectory().createDirectory();
        ASSERT_TRUE (s.file().replaceWithText (GetParam().fileText));
    }

    // An empty snapshot when there is no file, which also matches the empty read of a missing
    // .damaged sibling in the NoFile case.
    const auto before = s.file().exists() ? s.file().loadFileAsString() : juce::String();

    EXPECT_EQ (s.settings.isGuiScaleAutoSaveEnabled(), GetParam().expectAutoSave);
    EXPECT_EQ (s.settings.getDefaultGuiScalePreset ("100"), GetParam().expectDefault);

    // Reading writes nothing: the text is still on disk, under its name or, when damaged, beside it.
    const auto aside = s.file().getSiblingFile (s.file().getFileName() + ".damaged");
    // When the file is gone, its text must be found unchanged in the .damaged sibling.
    EXPECT_EQ (s.file().exists() ? s.file().loadFileAsString() : aside.loadFileAsString(), before);
}

// "BlanksAround" shows the value " 125 " is trimmed to "125". "Percent" and "OtherNumber" show
// that anything outside the accepted sizes gives the caller's default. "ElementValueBeside" shows
// that an element-valued entry does not hide the keys after it. In "DocumentTypeDeclaration", a
// declared entity makes even the plainly stored auto-save flag read as false.
INSTANTIATE_TEST_SUITE_P (
    Files, SettingsReadTest,
    ::testing::Values (
        SettingsCase{ "NoFile", nullptr, false, "100" },
        SettingsCase{ "Stored",
                      "<PROPERTIES><VALUE name=\"guiScaleAutoSaveEnabled\" val=\"1\"/>"
                      "<VALUE name=\"defaultGuiScalePreset\" val=\"75\"/></PROPERTIES>",
                      true, "75" },
        SettingsCase{ "BlanksAround", "<PROPERTIES><VALUE name=\"defaultGuiScalePreset\" val=\" 125 \"/></PROPERTIES>",
                      false, "125" },
        SettingsCase{ "Percent", "<PROPERTIES><VALUE name=\"defaultGuiScalePreset\" val=\"125%\"/></PROPERTIES>", false,
                      "100" },
        SettingsCase{ "OtherNumber", "<PROPERTIES><VALUE name=\"defaultGuiScalePreset\" val=\"200\"/></PROPERTIES>",
                      false, "100" },
        SettingsCase{ "NotXml", "garbage", false, "100" },
        // JUCE keeps XML values (the stand-alone app's audio set-up) as elements.
        SettingsCase{ "ElementValueBeside",
                      "<PROPERTIES><VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"ALSA\"><MIDIINPUT "
                      "name=\"x\"/></DEVICESETUP></VALUE><VALUE name=\"defaultGuiScalePreset\" val=\"75\"/>"
                      "</PROPERTIES>",
                      false, "75" },
        SettingsCase{ "DocumentTypeDeclaration",
                      "<!DOCTYPE PROPERTIES [<!ENTITY a \"&a;&a;\">]><PROPERTIES>"
                      "<VALUE name=\"defaultGuiScalePreset\" val=\"&a;\"/>"
                      "<VALUE name=\"guiScaleAutoSaveEnabled\" val=\"1\"/></PROPERTIES>",
                      false, "100" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Only 50, 75, 100, 125 and 150 pass, after trimming whitespace; "150.0" and the empty string both
// become "100".
TEST (SettingsFile, NormalisesSizeValues)
{
    for (const auto* accepted : { "50", "75", "100", "125", "150" })
        EXPECT_EQ (SettingsFile::normaliseGuiScalePreset (accepted), accepted);

    EXPECT_EQ (SettingsFile::normaliseGuiScalePreset ("  150\t"), "150");
    EXPECT_EQ (SettingsFile::normaliseGuiScalePreset ("150.0"), "100");
    EXPECT_EQ (SettingsFile::normaliseGuiScalePreset (""), "100");
}

// Each setter returns true, and the file is already a parsable PROPERTIES document before anything
// else happens.
TEST (SettingsFile, WritesAtOnceAndAnotherInstanceReadsIt)
{
    Settings s;
    EXPECT_TRUE (s.settings.setGuiScaleAutoSaveEnabled (true));
    EXPECT_TRUE (s.settings.setDefaultGuiScalePreset (" 75 "));

    const auto xml = juce::parseXML (s.file());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");

    // A separate instance on the same folder sees both values, so they reached disk.
    SettingsFile reader;
    reader.setBaseFolder (s.temp.folder);
    reader.initialise (ProductInfo());
    EXPECT_TRUE (reader.isGuiScaleAutoSaveEnabled());
    EXPECT_EQ (reader.getDefaultGuiScalePreset ("100"), "75");

    // Turning the flag off stores "0" and leaves the preset as it was.
    EXPECT_TRUE (s.settings.setGuiScaleAutoSaveEnabled (false));
    EXPECT_EQ (s.file().loadFileAsString().contains ("val=\"0\""), true);
    EXPECT_EQ (s.settings.getDefaultGuiScalePreset ("100"), "75");
}

TEST (SettingsFile, AFileThatCouldTakeTheParserDownIsLeftAloneAndWritesStayInMemory)
{
    // If these entries were read, the results would be "75" and true, so getting the defaults
    // proves nothing was taken from the bad files.
    const juce::String storedValues = "<VALUE name=\"defaultGuiScalePreset\" val=\"75\"/>"
                                      "<VALUE name=\"guiScaleAutoSaveEnabled\" val=\"1\"/>";
    // The first text declares an entity that refers to itself; the second nests 30000 elements.
    const juce::String badTexts[] = {
        "<!DOCTYPE PROPERTIES [<!ENTITY a \"&a;\">]><PROPERTIES>" + storedValues + "</PROPERTIES>",
        // JUCE's parser recurses once per level.
        "<PROPERTIES>" + storedValues + juce::String::repeatedString ("<a>", 30000)
            + juce::String::repeatedString ("</a>", 30000) + "</PROPERTIES>",
    };

    for (const auto& bad : badTexts)
    {
        Settings s;
        s.file().getParentDirectory().createDirectory();
        ASSERT_TRUE (s.file().replaceWithText (bad));

        EXPECT_FALSE (s.settings.isGuiScaleAutoSaveEnabled());
        EXPECT_EQ (s.settings.getDefaultGuiScalePreset ("100"), "100");
        EXPECT_TRUE (s.settings.setDefaultGuiScalePreset ("150"));
        EXPECT_EQ (s.settings.getDefaultGuiScalePreset ("100"), "150");
        // The save succeeded and is visible through the same instance, yet the file is
        // byte-identical, so the value lives only in memory.
        EXPECT_EQ (s.file().loadFileAsString(), bad);
    }
}

// Damaged text reaches no parser (JUCE's can loop for ever on some of it): the file is moved aside
// and the next save writes a whole one.
TEST (SettingsFile, ADamagedFileIsMovedAsideAndTheNextSaveWritesAWholeOne)
{
    // Empty, truncated and non-XML texts, plus an element value in which an element follows text.
    const juce::String damagedTexts[] = {
        "",
        "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"defaultGuiScalePreset\" val=\"75\"/>\n<!",
        "<PROPERTIES><VALUE name=\"defaultGuiScalePreset\" val=\"75\"",
        "<PROPERTIES",
        "not xml at all",
        // JUCE's reader writes an element value back to text with a null line break where an
        // element follows text in it: a crash (found by fuzzing).
        "<PROPERTIES><VALUE name=\"defaultGuiScalePreset\" val=\"75\"><a>t<b><c/></b></a></VALUE></PROPERTIES>",
    };

    for (const auto& damaged : damagedTexts)
    {
        SCOPED_TRACE (damaged);
        Settings s;
        s.file().getParentDirectory().createDirectory();
        ASSERT_TRUE (s.file().replaceWithText (damaged));
        // Compared with what is really on disk rather than the literal.
        const auto written = s.file().loadFileAsString();

        EXPECT_EQ (s.settings.getDefaultGuiScalePreset ("100"), "100");
        // The first read has already moved the text aside unchanged.
        EXPECT_EQ (s.file().getSiblingFile (s.file().getFileName() + ".damaged").loadFileAsString(), written);
        EXPECT_TRUE (s.settings.setDefaultGuiScalePreset ("150"));

        // A fresh instance reads "150", so the save after the move wrote a whole file at the
        // original path.
        SettingsFile reread;
        reread.setBaseFolder (s.temp.folder);
        reread.initialise (ProductInfo{});
        EXPECT_EQ (reread.getDefaultGuiScalePreset ("100"), "150");
    }
}

// Uninitialised: there is no user settings object, the getter returns false, and both setters
// return false. The caller's default " 50" is still normalised to "50".
TEST (SettingsFile, WithoutInitialisingThereIsNoFile)
{
    SettingsFile settings;
    EXPECT_EQ (settings.getUserSettings(), nullptr);
    EXPECT_FALSE (settings.isGuiScaleAutoSaveEnabled());
    EXPECT_FALSE (settings.setGuiScaleAutoSaveEnabled (true));
    EXPECT_FALSE (settings.setDefaultGuiScalePreset ("75"));
    EXPECT_EQ (settings.getDefaultGuiScalePreset (" 50"), "50");
}

// The stand-alone app's own settings file is read by JUCE before any code of ours runs; it is
// checked first and set aside when JUCE's readers would be hurt by it.
TEST (SettingsFile, AFileJuceCannotReadIsSetAsideBeforeItIsOpened)
{
    // Builds a file with an element-valued audioSetup and a filterState whose val is the given
    // text.
    const auto state = [] (const juce::String& text)
    {
        return "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"audioSetup\">\n    <DEVICESETUP "
               "deviceType=\"ALSA\" audioOutputDeviceName=\"default\"/>\n  </VALUE>\n  <VALUE name=\"filterState\" "
               "val=\""
               + text + "\"/>\n</PROPERTIES>\n";
    };

    // Its base64 encoding is the well-formed filterState; the same file with its last 20
    // characters dropped is the "Cut" case.
    juce::MemoryBlock blob (100);
    blob.fillWith (7);

    const struct
    {
        const char* name;
        juce::String text;
        bool setAside;
    } cases[] = {
        { "AsJuceWritesIt", state (blob.toBase64Encoding()), false },
        { "StateSizeNegative", state ("-1.AAAA"), true },
        { "StateSizeBeyondItsText", state ("2000000000.AAAA"), true },
        { "ElementAfterTextInAValue",
          "<PROPERTIES><VALUE name=\"audioSetup\"><A>t<B x=\"1\"/></A></VALUE></PROPERTIES>", true },
        { "DocumentTypeDeclaration", "<!DOCTYPE P [<!ENTITY a \"&a;\">]><PROPERTIES/>", true },
        { "AudioSetUpAsText", "<PROPERTIES><VALUE name=\"audioSetup\" val=\"&lt;DEVICESETUP/&gt;\"/></PROPERTIES>",
          false },
        { "AudioSetUpAsTextDeclaringEntities",
          "<PROPERTIES><VALUE name=\"audioSetup\" val=\"&lt;!DOCTYPE a [&lt;!ENTITY b &quot;&amp;b;&quot;&gt;]&gt;"
          "&lt;a&gt;&amp;b;&lt;/a&gt;\"/></PROPERTIES>",
          true },
        { "Cut", state (blob.toBase64Encoding()).dropLastCharacters (20), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const TestFolder temp;
        const auto file = temp.folder.getChildFile ("Corvane.settings");
        ASSERT_TRUE (file.replaceWithText (c.text));
        const auto written = file.loadFileAsString();

        // Only the named keys' values are checked. The return value says whether the file was
        // renamed, and "AudioSetUpAsTextDeclaringEntities" shows that escaped XML inside a text
        // value is checked too.
        EXPECT_EQ (SettingsFile::setAsideIfUnreadable (file, { { "filterState" }, { "audioSetup" } }), c.setAside);
        EXPECT_EQ (file.existsAsFile(), ! c.setAside);
        // Gives Corvane.settings.damaged, the same sibling name used above; it must be empty when
        // the file stays in place.
        EXPECT_EQ (file.withFileExtension ("settings.damaged").loadFileAsString(),
                   c.setAside ? written : juce::String());
    }

    const TestFolder temp;
    // A missing file gives false, here with the key list left out.
    EXPECT_FALSE (SettingsFile::setAsideIfUnreadable (temp.folder.getChildFile ("missing.settings")));
}
