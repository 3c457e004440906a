#include "SafeXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
struct StructureCase
{
    const char* name;
    juce::String text;
    SafeXml::Structure expected;
};

void PrintTo (const StructureCase& c, std::ostream* os)
{
    *os << c.name;
}

juce::String nested (int levels)
{
    return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels);
}

class StructureTest : public ::testing::TestWithParam<StructureCase>
{
};
} // namespace

using SafeXml::Structure;

TEST_P (StructureTest, IsFoundWithoutParsing)
{
    EXPECT_EQ (SafeXml::scanStructure (GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (
    Texts, StructureTest,
    ::testing::Values (
        StructureCase{ "Closed", "<?xml version=\"1.0\"?>\n<P a=\"1\"><C/><C></C></P>", Structure::complete },
        StructureCase{ "EmptyRoot", "<P a=\"1\"/>", Structure::complete },
        StructureCase{ "TrailingTextIgnored", "<P/><Q><Q><Q>", Structure::complete },
        StructureCase{ "EndOfTagInQuotes", "<P a=\"/>\" b='x>'><C v=\">\"/></P>", Structure::complete },
        // Well-formed XML has no '<' inside a tag; after a malformed attribute, JUCE's parser reads
        // on as content what this scan takes for a quoted value, instruction included.
        StructureCase{ "OpeningInQuotes", "<P b='<x>'/>", Structure::unsupported },
        StructureCase{ "InstructionInMalformedTag", "<P><Ch\" a<?x y=\"1\"?>b</P>", Structure::unsupported },
        StructureCase{ "InstructionInValueCutByQuote", "<P><C v=\"<?x y=\"1\" z=\"2\"?>b\"/></P>",
                       Structure::unsupported },
        StructureCase{ "MarkupInComment", "<!-- <a><a> --><P><!-- </P> --></P>", Structure::complete },
        StructureCase{ "MarkupInCharacterData", "<P><![CDATA[<a><a></P>]]></P>", Structure::complete },
        StructureCase{ "AtTheLimit", "<P>" + nested (SafeXml::maxElementDepth - 1) + "</P>", Structure::complete },
        StructureCase{ "OneBeyondTheLimit", "<P>" + nested (SafeXml::maxElementDepth) + "</P>", Structure::tooDeep },
        StructureCase{ "DeepAndUnclosed", juce::String::repeatedString ("<a>", 100000), Structure::tooDeep },
        StructureCase{ "CutInsideRootStartTag", "<?xml version=\"1.0\"?><PARAMETERS ui=\"x", Structure::unclosed },
        StructureCase{ "CutAfterRootName", "<PARAMETERS", Structure::unclosed },
        StructureCase{ "CutInsideDeclaration", "<?xml version=\"1.", Structure::unclosed },
        StructureCase{ "CutInsideComment", "<!-- <P/>", Structure::unclosed },
        StructureCase{ "RootNeverClosed", "<P><C/>", Structure::unclosed },
        StructureCase{ "CutInsideEndTag", "<P><C/></P", Structure::unclosed },
        StructureCase{ "NoMarkup", "just text", Structure::unclosed },
        StructureCase{ "InstructionInsideRoot", "<P>a<?x y?>b</P>", Structure::unsupported },
        StructureCase{ "InstructionBeforeRoot", "<?xml version=\"1.0\"?><?x y?><P/>", Structure::complete },
        // JUCE's parser may not end the document element where this scan does (found by fuzzing:
        // a "<+>" it cannot read), so the rules hold after the element too.
        StructureCase{ "InstructionAfterRoot", "<P><a><+></a></P>x<?x y?>z</P>", Structure::unsupported },
        StructureCase{ "DeepAfterRoot", "<P/>" + nested (SafeXml::maxElementDepth + 1), Structure::tooDeep },
        // JUCE reads an unknown entity name on to the next ';', past the comment start this scan
        // sees, and then parses what this scan skipped as a comment (found by fuzzing: a hang).
        StructureCase{ "UnknownEntitySwallowsAComment", "<P>a&x<!--;<?x y?>b--></P>", Structure::unsupported },
        StructureCase{ "AmpersandAlone", "<P>a & b</P>", Structure::unsupported },
        StructureCase{ "ReferenceCutByTheTag", "<P a=\"&amp\">;</P>", Structure::unsupported },
        StructureCase{ "CharacterReferenceTooLong", "<P>&#x123456789;</P>", Structure::unsupported },
        StructureCase{ "ReferencesAsJuceWritesThem",
                       "<P a=\"&amp;&lt;&gt;&quot;&apos;&#10;&#x1F600;\">&AMP;&#1234567890;<!-- & --></P>",
                       Structure::complete },
        StructureCase{ "Empty", "", Structure::unclosed }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (SafeXml, ParsesOnlyCompleteDocumentsWithinTheLimit)
{
    EXPECT_NE (SafeXml::parse (juce::String ("<P><C/></P>")), nullptr);
    EXPECT_EQ (SafeXml::parse (juce::String ("<PARAMETERS")), nullptr);
    EXPECT_EQ (SafeXml::parse (juce::String ("<P>" + nested (100000) + "</P>")), nullptr);
    EXPECT_EQ (SafeXml::parse (juce::String ("<!DOCTYPE P [<!ENTITY a \"&a;\">]><P>&a;</P>")), nullptr);
}

// Not well-formed XML, and JUCE keeps both: a tree's reader sees the first, its remove takes only the
// first, so a bad value checked and removed left a second one behind for the next reader (found by
// fuzzing a preset: an overflowing number behind a text value).
TEST (SafeXml, AnAttributeNamedTwiceIsRefused)
{
    // JUCE's own encoding: a tree reads this as a second "a".
    const auto binary = juce::MemoryBlock ("2", 1).toBase64Encoding();

    for (const auto& text :
         { juce::String ("<P a=\"1\" a=\"2\"/>"), juce::String ("<P><C><D v=\"x\" w=\"1\" v=\"0e99\"/></C></P>"),
           "<P a=\"1\" base64:a=\"" + binary + "\"/>" })
        EXPECT_EQ (SafeXml::parse (text), nullptr) << text;

    EXPECT_NE (SafeXml::parse (juce::String ("<P a=\"1\" b=\"1\"><C a=\"1\"/><C a=\"2\"/></P>")), nullptr);
}

TEST (SafeXml, SafeToParseIsAboutTheParserNotAboutCompleteness)
{
    // Cut-short text cannot hurt the parser, which reports it as malformed; depth and entities can.
    EXPECT_TRUE (SafeXml::isSafeToParse ("<P><C/>"));
    EXPECT_FALSE (SafeXml::isSafeToParse ("<P>" + nested (SafeXml::maxElementDepth) + "</P>"));
    EXPECT_FALSE (SafeXml::isSafeToParse ("<!doctype P><P/>"));
}

namespace
{
struct Utf8Case
{
    const char* name;
    std::string bytes;
    bool valid;
};

void PrintTo (const Utf8Case& c, std::ostream* os)
{
    *os << c.name;
}

class Utf8Test : public ::testing::TestWithParam<Utf8Case>
{
};
} // namespace

TEST_P (Utf8Test, IsCheckedBeforeAnyStringIsMade)
{
    EXPECT_EQ (SafeXml::isValidUtf8 (GetParam().bytes.data(), GetParam().bytes.size()), GetParam().valid);

    // The same bytes as a document's attribute value.
    const auto document = "<P v=\"" + GetParam().bytes + "\"/>";
    EXPECT_EQ (SafeXml::parse (document.data(), document.size()) != nullptr, GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P (
    Bytes, Utf8Test,
    ::testing::Values (Utf8Case{ "Ascii", "plain", true }, Utf8Case{ "TwoBytes", "\xC3\xA9", true },
                       Utf8Case{ "ThreeBytes", "\xE2\x96\xBE", true },
                       Utf8Case{ "FourBytes", "\xF0\x9F\x8E\xB9", true }, Utf8Case{ "LoneContinuation", "\x80", false },
                       Utf8Case{ "CutSequence", "\xE2\x96", false }, Utf8Case{ "Overlong", "\xC0\xAF", false },
                       Utf8Case{ "Surrogate", "\xED\xA0\x80", false },
                       Utf8Case{ "BeyondUnicode", "\xF4\x90\x80\x80", false }, Utf8Case{ "Latin1", "caf\xE9", false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (SafeXml, ABufferEndingInsideASequenceIsRefusedWithoutReadingBeyondIt)
{
    // Exactly sized, so a reader that trusts the lead byte would run off the end (ASan sees it).
    const std::string text = "<P/>\xF0";
    std::vector<char> exact (text.begin(), text.end());
    EXPECT_EQ (SafeXml::parse (exact.data(), exact.size()), nullptr);
}

TEST (SafeXml, TextEndsAtTheFirstZeroByteAsJuceReadsIt)
{
    const std::string blobText ("<P a=\"1\"/>\0garbage \xFF", 20);
    const auto xml = SafeXml::parse (blobText.data(), blobText.size());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("a"), 1);
}

TEST (SafeXml, FilesAreReadWithinLimits)
{
    const auto folder = juce::File::createTempFile ("safexml");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    const auto withMark = folder.getChildFile ("bom.xml");
    withMark.replaceWithData ("\xEF\xBB\xBF<P a=\"2\"/>", 13);
    const auto xml = SafeXml::parse (withMark);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("a"), 2);
    EXPECT_TRUE (SafeXml::isSafeToParse (withMark));

    // Sparse, so the test writes almost nothing; no reader ever loads it.
    const auto huge = folder.getChildFile ("huge.xml");
    huge.replaceWithText ("<P/>");
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), (std::uintmax_t) SafeXml::maxFileBytes + 1);
    EXPECT_EQ (SafeXml::parse (huge), nullptr);
    EXPECT_FALSE (SafeXml::isSafeToParse (huge));

    const auto notUtf8 = folder.getChildFile ("latin1.xml");
    notUtf8.replaceWithData ("<P a=\"caf\xE9\"/>", 13);
    EXPECT_EQ (SafeXml::parse (notUtf8), nullptr);
    EXPECT_FALSE (SafeXml::isSafeToParse (notUtf8));

    EXPECT_TRUE (SafeXml::isSafeToParse (folder.getChildFile ("missing.xml")));
    EXPECT_EQ (SafeXml::parse (folder.getChildFile ("missing.xml")), nullptr);

    folder.deleteRecursively();
}
