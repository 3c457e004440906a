/*
 * Exercises the preset library and the processor's preset commands against real files in a
 * temporary folder. A table of typed names checks how each becomes a file-name stem, a display
 * name and a reserved-device verdict, then writes it and lists it back. The Library fixture points
 * a standalone PresetLibrary and the processor's own library at the same base folder, so files
 * written through one are seen by the other. Further cases cover listing, case-insensitive lookup,
 * replace-by-rename with backup names, damaged or missing files, and failed writes that must leave
 * existing files untouched.
 */
#include "CorvaneAudioProcessor.h"
#include "PresetLibrary.h"
#include "PresetReplace.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace
{
// One row of the sanitising table: name labels the generated test, input is the typed preset name,
// and reserved is what isReservedDeviceName must answer for that input.
struct SanitiseCase
{
    const char* name;
    juce::String input;
    juce::String expected; // the file name without ".xml"; empty when nothing is left
    bool reserved = false;
};

// Lets GoogleTest print a failing row by its case name instead of dumping the struct's bytes.
void PrintTo (const SanitiseCase& c, std::ostream* os)
{
    *os << c.name;
}

// Decodes the escaped byte literals as UTF-8, so non-ASCII rows are built from exact byte
// sequences.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// The library's byte budget for a stem, as int so it can feed repeatedString counts and the
// arithmetic in the length rows.
const int longest = (int) PresetLibrary::maxNameBytes;

// Repeats a UTF-8 fragment a given number of times, used to build names right at or past the byte
// limit.
juce::String repeated (const char* text, int times)
{
    return juce::String::repeatedString (utf8 (text), times);
}

// Each row gets a fresh temporary folder, so the write-and-list check sees only that row's file.
class SanitiseTest : public ::testing::TestWithParam<SanitiseCase>
{
protected:
    TestFolder temp;
};
} // namespace

TEST_P (SanitiseTest, KeepsEveryScriptAndDropsOnlyWhatFileSystemsRefuse)
{
    const auto& c = GetParam();
    // The stem, display name and device verdict are each derived from the raw input, not from one
    // another.
    const auto stem = PresetLibrary::makeFileNameStem (c.input);

    EXPECT_EQ (stem, c.expected);
    // An empty stem falls back to the display name Preset, as in the Empty, OnlyRefusedSymbols and
    // OnlyDotsAndBlanks rows.
    EXPECT_EQ (PresetLibrary::sanitisePresetName (c.input), c.expected.isEmpty() ? "Preset" : c.expected);
    EXPECT_EQ (PresetLibrary::isReservedDeviceName (c.input), c.reserved);
    // 255 bytes is the file-name limit of common file systems; with the four bytes of ".xml" the
    // stem may use at most 251.
    EXPECT_LE ((stem + ".xml").getNumBytesAsUTF8(), 255u);

    // What the name leaves is a real file that lists under that name again.
    if (stem.isNotEmpty() && ! c.reserved)
    {
        // Reserved names are skipped because they cannot be created as files everywhere; every
        // other non-empty stem must really be writable.
        PresetLibrary library{ ProductInfo() };
        library.setBaseFolder (temp.folder);
        ASSERT_TRUE (library.writePresetFile (c.input, juce::ValueTree ("PARAMETERS")));
        // The whole folder is compared, so a second file or a differently cut stem both fail here.
        EXPECT_EQ (library.listPresetNames(), juce::StringArray (stem));
    }
}

// Row names become test names through the final lambda, so each must be unique.
// RefusedSymbolBetweenWords shows that dropping the slash from "AC / DC" leaves two blanks that
// collapse to one. In AnEmojiThatDoesNotFitGoesWhole, longest - 3 letters plus a four-byte
// sequence would need longest + 1 bytes, so the whole sequence is dropped rather than split;
// LongCjkIsCutBetweenCharacters keeps longest / 3 three-byte characters. In
// NoTrailingBlankOrDotAfterTheCut the cut leaves longest - 2 letters plus " .", and the trailing
// blank and dot are then trimmed.
INSTANTIATE_TEST_SUITE_P (
    Names, SanitiseTest,
    ::testing::Values (
        SanitiseCase{ "LettersOfEveryScript", utf8 ("Gesang \xc3\x84 caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac Lead!"),
                      utf8 ("Gesang \xc3\x84 caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac Lead!") },
        SanitiseCase{ "CyrillicGreekArabicDevanagari",
                      utf8 ("\xd0\x91\xd0\xb0\xd1\x81 \xce\xa6\xcf\x89\xce\xbd\xce\xae \xd8\xb5\xd9\x88\xd8\xaa "
                            "\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xb5\xe0\xa4\xb0"),
                      utf8 ("\xd0\x91\xd0\xb0\xd1\x81 \xce\xa6\xcf\x89\xce\xbd\xce\xae \xd8\xb5\xd9\x88\xd8\xaa "
                            "\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xb5\xe0\xa4\xb0") },
        SanitiseCase{ "SymbolsAndEmojiStay", utf8 ("Drums #2 (wide) & 50% \xf0\x9f\xa5\x81"),
                      utf8 ("Drums #2 (wide) & 50% \xf0\x9f\xa5\x81") },
        SanitiseCase{ "AccentedLetterFirst", utf8 ("\xc3\xa9 clair"), utf8 ("\xc3\xa9 clair") },
        SanitiseCase{ "RefusedSymbols", "a/b\\c:d*e?f\"g<h>i|j", "abcdefghij" },
        SanitiseCase{ "RefusedSymbolBetweenWords", "AC / DC", "AC DC" },
        SanitiseCase{ "PathCharacters", "../etc/pass:wd", "etcpasswd" },
        SanitiseCase{ "ControlCharacters", utf8 ("Lead\x01\x1f\x7f\xc2\x80\xc2\x9fVox"), "LeadVox" },
        SanitiseCase{ "TabsAndLineBreaksAreBlanks", "Lead\tVox\r\nPad", "Lead Vox Pad" },
        SanitiseCase{ "BlanksCollapseAndTrim", "   Lead    Vox  ", "Lead Vox" },
        SanitiseCase{ "BlanksOfOtherScriptsCollapse", utf8 ("\xe6\x97\xa5\xe3\x80\x80\xc2\xa0 \xe6\x9c\xac"),
                      utf8 ("\xe6\x97\xa5 \xe6\x9c\xac") },
        SanitiseCase{ "LeadingAndTrailingDotsAndBlanks", " . .hidden. . ", "hidden" },
        SanitiseCase{ "InnerDotsStay", "v1.2 Lead", "v1.2 Lead" }, SanitiseCase{ "OnlyRefusedSymbols", "???", "" },
        SanitiseCase{ "OnlyDotsAndBlanks", ". .. ", "" }, SanitiseCase{ "Empty", "", "" },
        SanitiseCase{ "LongLatinIsCutToTheLongestName", repeated ("a", 300), repeated ("a", longest) },
        SanitiseCase{ "LongCjkIsCutBetweenCharacters", repeated ("\xe6\x97\xa5", 100),
                      repeated ("\xe6\x97\xa5", longest / 3) },
        SanitiseCase{ "AnEmojiThatDoesNotFitGoesWhole", repeated ("a", longest - 3) + utf8 ("\xf0\x9f\xa5\x81"),
                      repeated ("a", longest - 3) },
        SanitiseCase{ "NoTrailingBlankOrDotAfterTheCut", repeated ("a", longest - 2) + " .b",
                      repeated ("a", longest - 2) },
        SanitiseCase{ "LongBlankRunsCountOnce", "a" + juce::String::repeatedString (" ", 400) + "b", "a b" },
        SanitiseCase{ "DeviceName", "CON", "CON", true },
        SanitiseCase{ "DeviceNameWithExtension", "nul.txt", "nul.txt", true },
        SanitiseCase{ "DeviceNameLeftBySymbols", "LPT1?", "LPT1", true },
        SanitiseCase{ "DeviceNameWithSuperscriptDigit", utf8 ("COM\xc2\xb9"), utf8 ("COM\xc2\xb9"), true },
        SanitiseCase{ "LongerThanADeviceName", "CONSOLE", "CONSOLE" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
namespace
{
// Shared fixture: library is a second PresetLibrary over the same base folder as the processor's,
// so tests can list and locate the files the processor writes.
struct Library : public ::testing::Test
{
    // Both libraries are redirected before any test runs, so no test reads or writes outside the
    // temporary folder.
    Library()
    {
        library.setBaseFolder (temp.folder);
        processor.getPresetLibrary().setBaseFolder (temp.folder);
    }

    // The presets folder sits below the maker, product and version folders and does not exist
    // until a save or a helper creates it.
    juce::File presets() const { return library.getPresetsFolder(); }

    // Stages raw text straight into the presets folder, bypassing the library; a failing ASSERT
    // here returns only from this helper, not from the calling test.
    void writeFile (const juce::String& fileName, const juce::String& text) const
    {
        presets().createDirectory();
        ASSERT_TRUE (presets().getChildFile (fileName).replaceWithText (text));
    }

    // Reads the parameter's plain value, not its normalised 0..1 value.
    float valueOf (const juce::String& id) const
    {
        return processor.getParameterTree().getRawParameterValue (id)->load();
    }

    // Takes a plain value and converts it to 0..1 for the host path, which is the path that marks
    // the preset modified.
    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor.getParameterTree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Declared first, so it is built before and destroyed after the libraries and the processor
    // that use its folder.
    TestFolder temp;
    // A default ProductInfo yields the version folder version_1.0.1; AnotherVersionSeesNoPresets
    // changes only the version field to get a different folder.
    PresetLibrary library{ ProductInfo() };
    CorvaneAudioProcessor processor;
};
} // namespace

TEST_F (Library, FoldersFollowMakerProductAndVersion)
{
    EXPECT_EQ (library.getVersionFolder(), temp.folder.getChildFile ("Tamblewood/Corvane/version_1.0.1"));
    EXPECT_EQ (library.getPresetsFolder(), temp.folder.getChildFile ("Tamblewood/Corvane/version_1.0.1/Presets"));
    // getPresetFile sanitises the name before adding .xml, so the question mark never reaches the
    // file name.
    EXPECT_EQ (library.getPresetFile ("My Preset?"), library.getPresetsFolder().getChildFile ("My Preset.xml"));
}

TEST_F (Library, AMissingFolderListsNothingAndIsNotCreated)
{
    // Listing must not create folders as a side effect.
    EXPECT_TRUE (library.listPresetNames().isEmpty());
    EXPECT_FALSE (library.getVersionFolder().exists());
}

TEST_F (Library, ListsXmlFilesOfAnyExtensionCaseSortedIgnoringCase)
{
    writeFile ("c.XML", "<PARAMETERS/>");
    writeFile ("B.xml", "<PARAMETERS/>");
    writeFile ("a.xml", "<PARAMETERS/>");
    writeFile ("notes.txt", "text");
    presets().getChildFile ("folder.xml").createDirectory();

    // Only regular files with an .xml extension in any case are listed, without the extension;
    // notes.txt and the directory folder.xml are skipped, and sorting ignores case so B sits
    // between a and c.
    EXPECT_EQ (library.listPresetNames(), juce::StringArray ({ "a", "B", "c" }));
}

TEST_F (Library, EveryListedNameLoadsRenamesAndDeletes)
{
    writeFile ("c.XML", "<PARAMETERS><PARAM id=\"mix\" value=\"30\"/></PARAMETERS>");

    // The upper-case .XML extension must be found by load, rename and delete as well as by
    // listing.
    EXPECT_TRUE (processor.loadUserPreset ("c"));
    EXPECT_EQ (valueOf ("mix"), 30.0f);
    EXPECT_EQ (processor.getCurrentPresetName(), "c");

    // Renaming the current preset carries the current name along with the file.
    EXPECT_TRUE (processor.renameUserPreset ("c", "d"));
    EXPECT_EQ (library.listPresetNames(), juce::StringArray ({ "d" }));
    EXPECT_EQ (processor.getCurrentPresetName(), "d");

    EXPECT_TRUE (processor.deleteUserPreset ("d"));
    EXPECT_TRUE (library.listPresetNames().isEmpty());
    // With the current preset deleted, the display name falls back to Presets.
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), "Presets");
}

TEST_F (Library, ANameFindsItsFileIgnoringCaseButAnExactMatchWins)
{
    writeFile ("Bass.xml", "<PARAMETERS><PARAM id=\"mix\" value=\"20\"/></PARAMETERS>");

    // BASS reaches Bass.xml through a case-insensitive match.
    EXPECT_TRUE (processor.loadUserPreset ("BASS"));
    EXPECT_EQ (valueOf ("mix"), 20.0f);

    // Saving under another case writes over the file that name finds, rather than a second file.
    setParameter ("mix", 45.0f);
    EXPECT_TRUE (processor.saveUserPreset ("bass"));
    // The list keeps the case of the existing file, Bass, rather than the case typed at save time.
    EXPECT_EQ (library.listPresetNames(), juce::StringArray ({ "Bass" }));

    // Where the file system lets two files differ only in case, each name reaches its own file.
    writeFile ("bass.xml", "<PARAMETERS><PARAM id=\"mix\" value=\"70\"/></PARAMETERS>");
    // With both Bass.xml and bass.xml present, the exact match wins: bass loads 70 from its own
    // file and Bass loads the 45 saved above.
    EXPECT_TRUE (processor.loadUserPreset ("bass"));
    EXPECT_EQ (valueOf ("mix"), 70.0f);
    EXPECT_TRUE (processor.loadUserPreset ("Bass"));
    EXPECT_EQ (valueOf ("mix"), 45.0f);
}

TEST_F (Library, SaveWritesTheSanitisedFileAndTakesItsName)
{
    setParameter ("output", -7.0f);
    // The window size is stored in the preset; the second processor below checks that it comes
    // back.
    processor.setSavedWindowSize (1200.0f, 714.0f);
    ASSERT_TRUE (processor.saveUserPreset ("My Preset?"));

    EXPECT_TRUE (presets().getChildFile ("My Preset.xml").existsAsFile());
    EXPECT_EQ (processor.getUserPresetNames(), juce::StringArray ({ "My Preset" }));
    EXPECT_EQ (processor.getCurrentPresetName(), "My Preset");
    EXPECT_TRUE (processor.isCurrentPresetUser());
    // A fresh save leaves the preset unmodified and adds nothing to the undo history.
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_FALSE (processor.canUndo());

    const auto text = presets().getChildFile ("My Preset.xml").loadFileAsString();
    // The file starts with an XML declaration and uses CRLF line ends.
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_TRUE (text.contains ("\r\n"));

    // A second processor with a modified preset named Before shows that a load restores values,
    // name, clean state and window size from the file alone, and records exactly one undoable
    // step.
    CorvaneAudioProcessor other;
    other.getPresetLibrary().setBaseFolder (temp.folder);
    other.setCurrentPreset ("Before", false, true);
    ASSERT_TRUE (other.loadUserPreset ("My Preset"));
    EXPECT_EQ (other.getParameterTree().getRawParameterValue ("output")->load(), -7.0f);
    EXPECT_EQ (other.getCurrentPresetName(), "My Preset");
    EXPECT_TRUE (other.isCurrentPresetUser());
    EXPECT_FALSE (other.isPresetModified());
    EXPECT_TRUE (other.isSavedWindowSizeSet());
    EXPECT_EQ (other.getSavedWindowWidth(), 1200.0f);
    EXPECT_EQ (other.getUndoManager().getUndoDescriptions(), juce::StringArray ({ "Load User Preset" }));
}

TEST_F (Library, RenameOntoANameWithTheSameFileFails)
{
    ASSERT_TRUE (processor.saveUserPreset ("Bass"));
    // Each target here sanitises to the same file as Bass, by a dropped symbol, trimmed blanks and
    // dots, or only a difference in case, or to nothing at all; a missing source also fails, and
    // neither the file nor the current name changes.
    EXPECT_FALSE (processor.renameUserPreset ("Bass", "Bass?"));
    EXPECT_FALSE (processor.renameUserPreset ("Bass", " Bass. "));
    EXPECT_FALSE (processor.renameUserPreset ("Bass", "bass"));
    EXPECT_FALSE (processor.renameUserPreset ("Bass", "   "));
    EXPECT_FALSE (processor.renameUserPreset ("Missing", "Other"));
    EXPECT_EQ (library.listPresetNames(), juce::StringArray ({ "Bass" }));
    EXPECT_EQ (processor.getCurrentPresetName(), "Bass");
}

TEST_F (Library, ReplaceByRenameUsesTheFirstFreeBackupName)
{
    for (const auto* name : { "Lead", "Lead__backup", "Lead__backup1", "Pad" })
        ASSERT_TRUE (processor.saveUserPreset (name));

    setParameter ("mix", 33.0f);
    ASSERT_TRUE (processor.saveUserPreset ("Pad"));

    // Lead__backup and Lead__backup1 are taken, so the first free backup name carries the number
    // 2.
    EXPECT_EQ (findFreeBackupName (processor, "Lead"), "Lead__backup2");
    EXPECT_TRUE (replacePresetByRename (processor, "Pad", "Lead"));
    // Pad is gone, the two existing backups stay, and no Lead__backup2 is left behind.
    EXPECT_EQ (library.listPresetNames(), juce::StringArray ({ "Lead", "Lead__backup", "Lead__backup1" }));

    setParameter ("mix", 100.0f);
    ASSERT_TRUE (processor.loadUserPreset ("Lead"));
    // Lead now holds Pad's mix of 33, not the 100 set just before loading.
    EXPECT_EQ (valueOf ("mix"), 33.0f);
}

TEST_F (Library, ReplaceByRenameReachesATargetOfTheLongestName)
{
    // Its backup name must not be cut back to the target's own file name.
    const auto target = juce::String::repeatedString ("n", (int) PresetLibrary::maxNameBytes);
    ASSERT_TRUE (processor.saveUserPreset (target));
    setParameter ("mix", 33.0f);
    ASSERT_TRUE (processor.saveUserPreset ("Pad"));

    // Success with only the target left in the list shows the backup was stored under a different
    // file and was not left over.
    EXPECT_TRUE (replacePresetByRename (processor, "Pad", target));
    EXPECT_EQ (library.listPresetNames(), juce::StringArray (target));

    setParameter ("mix", 100.0f);
    ASSERT_TRUE (processor.loadUserPreset (target));
    EXPECT_EQ (valueOf ("mix"), 33.0f);
}

TEST_F (Library, ReplacingTheCurrentPresetLeavesNoPresetCurrent)
{
    ASSERT_TRUE (processor.saveUserPreset ("Source"));
    ASSERT_TRUE (processor.saveUserPreset ("Target"));

    // The last save made Target current; replacing it leaves no current name rather than a name
    // whose contents changed.
    EXPECT_TRUE (replacePresetByRename (processor, "Source", "Target"));
    EXPECT_EQ (processor.getCurrentPresetName(), "Presets");
    EXPECT_EQ (library.listPresetNames(), juce::StringArray ({ "Target" }));
}

TEST_F (Library, ReplaceByRenamePutsTheTargetBackWhenTheSourceIsMissing)
{
    ASSERT_TRUE (processor.saveUserPreset ("Target"));

    // The source does not exist, so the replace fails, and the target must still be listed under
    // its own name.
    EXPECT_FALSE (replacePresetByRename (processor, "Gone", "Target"));
    EXPECT_EQ (library.listPresetNames(), juce::StringArray ({ "Target" }));
}

//==============================================================================
namespace
{
// Kinds of preset file that a load must reject without side effects; missing stages no file at
// all.
enum class BadFile
{
    notXml,
    documentTypeDeclaration,
    deepNesting,
    cutShort,
    directoryNamedLikeAPreset,
    missing
};

// Label for test names and failure output; the trailing return covers values outside the enum.
const char* nameOf (BadFile kind)
{
    switch (kind)
    {
        case BadFile::notXml:
            return "NotXml";
        case BadFile::documentTypeDeclaration:
            return "DocumentTypeDeclaration";
        case BadFile::deepNesting:
            return "DeepNesting";
        case BadFile::cutShort:
            return "CutShort";
        case BadFile::directoryNamedLikeAPreset:
            return "DirectoryNamedLikeAPreset";
        case BadFile::missing:
            return "Missing";
    }
    return "?";
}

// Wraps the kind so the row gets its own PrintTo overload.
struct BadFileCase
{
    BadFile kind;
};

void PrintTo (const BadFileCase& c, std::ostream* os)
{
    *os << nameOf (c.kind);
}

// Reuses the Library fixture, so each kind runs against a fresh folder and a fresh processor.
struct BadPresetFileTest : public Library, public ::testing::WithParamInterface<BadFileCase>
{
};
} // namespace

TEST_P (BadPresetFileTest, LoadFailsAndNothingChanges)
{
    switch (GetParam().kind)
    {
        case BadFile::notXml:
            writeFile ("Bad.xml", "PARAMETERS mix=30");
            break;
        case BadFile::documentTypeDeclaration:
            // A document type declaration with a self-referencing entity; the load must fail
            // instead of expanding it.
            writeFile ("Bad.xml",
                       "<!DOCTYPE P [<!ENTITY a \"&a;&a;\">]><P n=\"&a;\"><PARAM id=\"mix\" value=\"30\"/></P>");
            break;
        case BadFile::deepNesting:
            // Well-formed but 30000 levels deep inside a valid root, and the load must still fail.
            writeFile ("Bad.xml", "<PARAMETERS>" + juce::String::repeatedString ("<a>", 30000)
                                      + juce::String::repeatedString ("</a>", 30000) + "</PARAMETERS>");
            break;
        case BadFile::cutShort:
            // The root element is never closed, so the text is not well-formed XML.
            writeFile ("Bad.xml", "<PARAMETERS><PARAM id=\"mix\" value=\"30\"/>");
            break;
        case BadFile::directoryNamedLikeAPreset:
            presets().getChildFile ("Bad.xml").createDirectory();
            break;
        case BadFile::missing:
            break;
    }

    // A modified current preset gives the comparison a name and flag that a partial load could
    // disturb.
    processor.setCurrentPreset ("Current", false, true);
    const auto before = processor.captureState();

    EXPECT_FALSE (processor.loadUserPreset ("Bad"));
    // A failed load changes no parameter, name or flag and adds no undo step.
    EXPECT_TRUE (processor.captureState().isEquivalentTo (before));
    EXPECT_FALSE (processor.canUndo());

    // readPresetFile must leave the caller's tree untouched on failure, so its type is still
    // UNTOUCHED.
    juce::ValueTree tree ("UNTOUCHED");
    EXPECT_FALSE (library.readPresetFile ("Bad", tree));
    EXPECT_EQ (tree.getType().toString(), "UNTOUCHED");
}

INSTANTIATE_TEST_SUITE_P (Files, BadPresetFileTest,
                          ::testing::Values (BadFileCase{ BadFile::notXml },
                                             BadFileCase{ BadFile::documentTypeDeclaration },
                                             BadFileCase{ BadFile::deepNesting }, BadFileCase{ BadFile::cutShort },
                                             BadFileCase{ BadFile::directoryNamedLikeAPreset },
                                             BadFileCase{ BadFile::missing }),
                          [] (const auto& testInfo) { return std::string (nameOf (testInfo.param.kind)); });

TEST_F (Library, AFileWithAnotherRootIsAppliedWithDefaults)
{
    // A root other than PARAMETERS is still accepted: the listed PARAM is applied and every other
    // parameter returns to its default, so mix goes from 10 back to 100.
    writeFile ("Odd.xml", "<SOMETHING><PARAM id=\"output\" value=\"-9\"/></SOMETHING>");
    setParameter ("mix", 10.0f);

    EXPECT_TRUE (processor.loadUserPreset ("Odd"));
    EXPECT_EQ (valueOf ("output"), -9.0f);
    EXPECT_EQ (valueOf ("mix"), 100.0f);
    EXPECT_EQ (processor.getCurrentPresetName(), "Odd");
}

TEST_F (Library, SavingOverADirectoryFailsAndLeavesItAlone)
{
    presets().getChildFile ("Bad.xml").createDirectory();
    processor.setCurrentPreset ("Current", false, true);

    // A directory named Bad.xml blocks both save and delete; the directory stays, and the current
    // name and modified flag remain as they were.
    EXPECT_FALSE (processor.saveUserPreset ("Bad"));
    EXPECT_FALSE (processor.deleteUserPreset ("Bad"));
    EXPECT_TRUE (presets().getChildFile ("Bad.xml").isDirectory());
    EXPECT_EQ (processor.getCurrentPresetName(), "Current");
    EXPECT_TRUE (processor.isPresetModified());
}

TEST_F (Library, SavingWhereTheFolderCannotBeCreatedFails)
{
    // A regular file where the maker folder should be: no folder can be made below it.
    ASSERT_TRUE (temp.folder.getChildFile ("Tamblewood").replaceWithText ("not a folder"));
    processor.setCurrentPreset ("Current", false, true);

    // The failed save must neither rename the current preset nor leave a listed file.
    EXPECT_FALSE (processor.saveUserPreset ("New"));
    EXPECT_EQ (processor.getCurrentPresetName(), "Current");
    EXPECT_TRUE (processor.getUserPresetNames().isEmpty());
}

TEST_F (Library, AReadOnlyPresetIsNeitherOverwrittenNorDeleted)
{
    ASSERT_TRUE (processor.saveUserPreset ("Locked"));
    const auto file = presets().getChildFile ("Locked.xml");
    const auto original = file.loadFileAsString();
    ASSERT_TRUE (file.setReadOnly (true));

    // Some accounts can write to read-only files, so refusal cannot be observed; the flag is
    // undone and the test skipped.
    if (file.hasWriteAccess())
    {
        file.setReadOnly (false);
        GTEST_SKIP() << "running with rights that ignore read-only files";
    }

    setParameter ("mix", 12.0f);
    EXPECT_FALSE (processor.saveUserPreset ("Locked"));
    EXPECT_FALSE (processor.deleteUserPreset ("Locked"));
    // Both calls fail and the file still holds exactly the text of the first save.
    EXPECT_EQ (file.loadFileAsString(), original);
    // Cleared so the temporary folder can be removed afterwards.
    file.setReadOnly (false);
}

TEST_F (Library, AFailedWriteKeepsTheExistingPresetWhole)
{
    ASSERT_TRUE (processor.saveUserPreset ("Keep"));
    const auto file = presets().getChildFile ("Keep.xml");
    const auto original = file.loadFileAsString();

    // An invalid ValueTree cannot be written; the old file keeps its text and no partial or
    // temporary file is left beside it, so the folder holds one entry.
    EXPECT_FALSE (library.writePresetFile ("Keep", juce::ValueTree()));
    EXPECT_EQ (file.loadFileAsString(), original);
    EXPECT_EQ (presets().findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
}

TEST_F (Library, DeletingTheCurrentPresetClearsTheName)
{
    ASSERT_TRUE (processor.saveUserPreset ("Current"));
    ASSERT_TRUE (processor.saveUserPreset ("Other"));
    ASSERT_TRUE (processor.loadUserPreset ("Current"));

    // Deleting another preset keeps the current name; deleting the current one clears it, and a
    // second delete of the same name fails.
    EXPECT_TRUE (processor.deleteUserPreset ("Other"));
    EXPECT_EQ (processor.getCurrentPresetName(), "Current");
    EXPECT_TRUE (processor.deleteUserPreset ("Current"));
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), "Presets");
    EXPECT_FALSE (processor.isCurrentPresetUser());
    EXPECT_FALSE (processor.deleteUserPreset ("Current"));
}

TEST_F (Library, AnotherVersionSeesNoPresets)
{
    ASSERT_TRUE (processor.saveUserPreset ("Old"));

    ProductInfo next;
    // Only the version differs, and presets live in a per-version folder, so the new version lists
    // nothing.
    next.version = "1.0.2";
    PresetLibrary nextLibrary (next);
    nextLibrary.setBaseFolder (temp.folder);
    EXPECT_TRUE (nextLibrary.listPresetNames().isEmpty());
}

TEST (PresetNames, WindowsDeviceNamesAreReservedInAnyCase)
{
    // Reserved in any case, after trimming blanks, with one digit from 0 to 9 after COM or LPT,
    // for conin$, and with an extension or a dropped symbol after the device name.
    for (const auto* name :
         { "CON", "prn", "Aux", "NUL", " nul ", "COM0", "COM1", "com9", "LPT0", "lpt9", "NUL?", "conin$", "Aux.bak" })
        EXPECT_TRUE (PresetLibrary::isReservedDeviceName (name)) << name;

    // A longer word, two digits, a missing digit, an inner blank, a kept symbol such as ! or an
    // empty name is an ordinary name.
    for (const auto* name : { "CONSOLE", "COM10", "LPT", "NUL 2", "Aux Bus", "NUL!", "" })
        EXPECT_FALSE (PresetLibrary::isReservedDeviceName (name)) << name;
}

TEST_F (Library, DeviceNamesAreNeitherSavedNorRenamedTo)
{
    // Saving under a device name fails outright, and renaming onto one fails without touching the
    // source file.
    EXPECT_FALSE (processor.saveUserPreset ("con"));
    ASSERT_TRUE (processor.saveUserPreset ("Bass"));
    EXPECT_FALSE (processor.renameUserPreset ("Bass", "LPT2"));
    EXPECT_EQ (library.listPresetNames(), juce::StringArray ({ "Bass" }));
}
