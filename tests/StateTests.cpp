/*
 * Tests how the processor writes its state blob and reads one back: the XML of a fresh instance, a
 * round trip between two instances, the ui attributes on the root, and blobs that are empty, cut,
 * mislabelled, built to exhaust or loop the XML parser, or full of numbers no float can hold.
 * Blobs are made either by blobWithText, which writes a header and any raw text, or by editing the
 * XML of a real blob and writing it back with copyXmlToBinary. Each bad blob must either leave the
 * processor as it was, undo history included, or replace its state, with defaults for whatever the
 * blob lacks.
 */
#include "CorvaneAudioProcessor.h"
#include "ProcessorValues.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace ProcessorValues;

namespace
{
// Builds a blob in the layout getXmlFromBinary reads: a header int, a 32-bit text length, the
// UTF-8 text and a zero byte. A non-zero lengthAdjustment makes the length field claim more bytes
// than follow, which lets a test make a header that overstates its text.
juce::MemoryBlock blobWithText (const juce::String& text, int lengthAdjustment = 0)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    // The header value the reader checks; the otherMagic case changes its first byte and expects
    // the blob to be ignored.
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + lengthAdjustment);
    out << text;
    out.writeByte (0);
    return blob;
}

void setState (CorvaneAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

/** Sets every parameter to a value other than its default, within its range. */
void moveEveryParameter (CorvaneAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        // Parameter values here are normalised to 0…1, so a default below 0.5 gets 0.73 and any
        // other gets 0.2. A default of 0 becomes 0.73 and a default of 0.5 becomes 0.2, so in both
        // cases the new value differs from the default.
        parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.73f : 0.2f);
    }
}
} // namespace

TEST (ProcessorState, FreshInstanceBlobHoldsEveryParameterAndTheUiDefaults)
{
    CorvaneAudioProcessor processor;
    const auto blob = blobOf (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    // The root holds one PARAM per parameter plus a single OTHER_SLOT element, so the count is
    // numParameters + 1.
    EXPECT_EQ (xml->getNumChildElements(), numParameters + 1); // the parameters and the other A/B slot
    EXPECT_EQ (xml->getIntAttribute ("uiLiveSlot", -1), 0);

    const auto* stored = xml->getChildByName ("OTHER_SLOT");
    ASSERT_NE (stored, nullptr);
    // The stored A/B slot keeps a full set of parameters of its own and its own preset name.
    EXPECT_EQ (stored->getNumChildElements(), numParameters);
    EXPECT_EQ (stored->getStringAttribute ("uiCurrentPresetName"), "Presets");

    juce::StringArray ids;

    // Only the direct PARAM children are collected; OTHER_SLOT's children are not counted here.
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        ids.add (child->getStringAttribute ("id"));

    EXPECT_EQ (ids.size(), numParameters);

    // Checks coverage as well as the count, so a duplicated id cannot stand in for a missing one.
    for (const auto& id : getAllParameterIds())
        EXPECT_TRUE (ids.contains (id)) << id;

    EXPECT_EQ (xml->getStringAttribute ("uiCurrentPresetName"), "Presets");
    EXPECT_FALSE (xml->getBoolAttribute ("uiCurrentPresetIsUser", true));
    EXPECT_FALSE (xml->getBoolAttribute ("uiCurrentPresetModified", true));
    EXPECT_FALSE (xml->getBoolAttribute ("uiSavedWindowSizeSet", true));
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("uiSavedWindowWidth"), 1040.0);
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("uiSavedWindowHeight"), 620.0);

    // The text itself is written on one line.
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (blob.getData(), 4));
    // The length comes from bytes 4 to 7, read little-endian, and the text starts at byte 8, just
    // after the two header ints.
    const juce::String text = juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) length);
    EXPECT_FALSE (text.containsChar ('\n'));
}

TEST (ProcessorState, RoundTripRestoresEveryParameterThePresetFieldsAndTheWindowSize)
{
    CorvaneAudioProcessor source;
    moveEveryParameter (source);
    source.setCurrentPreset ("Lead Vox", true, true);
    source.setSavedWindowSize (1300.0f, 774.0f);

    CorvaneAudioProcessor restored;
    // Leaves the target with a committed transaction in its undo history and a second transaction
    // still open, so the checks after setState show that loading a state clears the history and
    // closes the open transaction.
    restored.beginTransaction ("Edit Band");
    restored.editBand (0, {});
    restored.setCurrentPreset ("Something", false, false);
    setParameter (restored, "mix", 40.0f);
    restored.commitTransaction();
    ASSERT_TRUE (restored.canUndo());
    restored.beginTransaction ("Global Control");

    // Every parameter, the preset fields and the window size must come from the source; nothing
    // the target held before may remain.
    setState (restored, blobOf (source));

    for (const auto& id : getAllParameterIds())
        EXPECT_EQ (valueOf (restored, id), valueOf (source, id)) << id;

    EXPECT_EQ (restored.getCurrentPresetName(), "Lead Vox");
    EXPECT_TRUE (restored.isCurrentPresetUser());
    // The modified flag comes back from the blob, which is why the display name gains the trailing
    // " *".
    EXPECT_TRUE (restored.isPresetModified());
    EXPECT_EQ (restored.getCurrentPresetDisplayName(), "Lead Vox *");
    EXPECT_TRUE (restored.isSavedWindowSizeSet());
    EXPECT_EQ (restored.getSavedWindowWidth(), 1300.0f);
    EXPECT_EQ (restored.getSavedWindowHeight(), 774.0f);
    EXPECT_FALSE (restored.canUndo());
    EXPECT_FALSE (restored.canRedo());
    EXPECT_FALSE (restored.isTransactionOpen());
}

TEST (ProcessorState, ApplyingAStateDoesNotMarkThePresetModified)
{
    CorvaneAudioProcessor source;
    setParameter (source, "output", -6.0f);
    source.setCurrentPreset ("Clean", false, false);

    CorvaneAudioProcessor target;
    // The blob's value of -6 arrives as a parameter change, yet the preset is not marked modified.
    setState (target, blobOf (source));
    EXPECT_EQ (valueOf (target, "output"), -6.0f);
    EXPECT_FALSE (target.isPresetModified());
    EXPECT_EQ (target.getCurrentPresetDisplayName(), "Clean");

    // A change made after loading does mark it, and the display name gains " *".
    setParameter (target, "output", -3.0f);
    EXPECT_EQ (target.getCurrentPresetDisplayName(), "Clean *");
}

//==============================================================================
namespace
{
// One root-attribute case: the raw ui* attribute text to put on an empty PARAMETERS root and the
// values the processor must show after loading it.
struct WindowCase
{
    const char* name;
    const char* attributes; // ui* attributes on the root
    bool expectSet;
    float expectWidth, expectHeight;
    const char* expectPresetName;
};

void PrintTo (const WindowCase& c, std::ostream* os)
{
    *os << c.name;
}

class StateAttributesTest : public ::testing::TestWithParam<WindowCase>
{
};
} // namespace

TEST_P (StateAttributesTest, TakesTheStoredValuesOrTheirDefaults)
{
    CorvaneAudioProcessor processor;
    // These values are set first so each case shows whether a value is taken from the blob or kept
    // from before.
    processor.setSavedWindowSize (900.0f, 536.0f);
    processor.setCurrentPreset ("Before", true, true);

    // The root has no PARAM children, so only the ui* attributes on it are under test.
    setState (processor, blobWithText (juce::String ("<PARAMETERS ") + GetParam().attributes + "/>"));

    EXPECT_EQ (processor.isSavedWindowSizeSet(), GetParam().expectSet);
    EXPECT_EQ (processor.getSavedWindowWidth(), GetParam().expectWidth);
    EXPECT_EQ (processor.getSavedWindowHeight(), GetParam().expectHeight);
    EXPECT_EQ (processor.getCurrentPresetName(), GetParam().expectPresetName);
}

// The cases show that a width or height is taken only when uiSavedWindowSizeSet is present: in
// SizeNotSet the 1200 x 714 in the blob are ignored and 900 x 536 stay. In SizeSetWithoutWidth the
// height becomes 700 while the width keeps 900. A missing or empty preset name reads as "Presets"
// rather than keeping "Before".
INSTANTIATE_TEST_SUITE_P (
    WindowAndName, StateAttributesTest,
    ::testing::Values (WindowCase{ "NoProperties", "", false, 900.0f, 536.0f, "Presets" },
                       WindowCase{ "SizeNotSet", "uiSavedWindowWidth=\"1200\" uiSavedWindowHeight=\"714\"", false,
                                   900.0f, 536.0f, "Presets" },
                       WindowCase{ "SizeSetWithoutWidth", "uiSavedWindowSizeSet=\"1\" uiSavedWindowHeight=\"700\"",
                                   true, 900.0f, 700.0f, "Presets" },
                       WindowCase{ "SizeSet",
                                   "uiSavedWindowSizeSet=\"1\" uiSavedWindowWidth=\"1200\" uiSavedWindowHeight=\"714\" "
                                   "uiCurrentPresetName=\"Mix\"",
                                   true, 1200.0f, 714.0f, "Mix" },
                       WindowCase{ "EmptyName", "uiCurrentPresetName=\"\"", false, 900.0f, 536.0f, "Presets" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
namespace
{
// Each kind is one way a blob can be wrong; makeBlob builds one blob for each.
enum class BlobKind
{
    empty,
    eightBytes,
    otherMagic,
    zeroLength,
    truncatedMalformed,
    truncatedWellFormed,
    notXml,
    documentTypeDeclaration,
    deepNesting,
    cutInsideRootStartTag,
    instructionInsideRoot,
    otherRoot
};

struct BlobCase
{
    BlobKind kind;
    // When false, nothing about the processor may change, its undo history included.
    bool applied; // the parameters take the blob's values (or their defaults)
};

const char* nameOf (BlobKind kind)
{
    switch (kind)
    {
        case BlobKind::empty:
            return "Empty";
        case BlobKind::eightBytes:
            return "EightBytes";
        case BlobKind::otherMagic:
            return "OtherMagic";
        case BlobKind::zeroLength:
            return "ZeroLength";
        case BlobKind::truncatedMalformed:
            return "TruncatedMalformed";
        case BlobKind::truncatedWellFormed:
            return "TruncatedWellFormed";
        case BlobKind::notXml:
            return "NotXml";
        case BlobKind::documentTypeDeclaration:
            return "DocumentTypeDeclaration";
        case BlobKind::deepNesting:
            return "DeepNesting";
        case BlobKind::cutInsideRootStartTag:
            return "CutInsideRootStartTag";
        case BlobKind::instructionInsideRoot:
            return "InstructionInsideRoot";
        case BlobKind::otherRoot:
            return "OtherRoot";
    }
    return "?";
}

void PrintTo (const BlobCase& c, std::ostream* os)
{
    *os << nameOf (c.kind);
}

juce::MemoryBlock makeBlob (BlobKind kind)
{
    // Root named STATE rather than PARAMETERS, holding only mix at 25 and a preset name, so an
    // applied blob shows defaults for every other parameter.
    const juce::String mixOnly = "<STATE uiCurrentPresetName=\"Other\"><PARAM id=\"mix\" value=\"25\"/></STATE>";

    switch (kind)
    {
        case BlobKind::empty:
            return {};
        case BlobKind::eightBytes:
        {
            auto blob = blobWithText (mixOnly);
            // Keeps only the header: a length is claimed but no text follows.
            blob.setSize (8);
            return blob;
        }
        case BlobKind::otherMagic:
        {
            auto blob = blobWithText (mixOnly);
            // Changes the first byte of the header int, so the header no longer matches.
            static_cast<char*> (blob.getData())[0] = 'X';
            return blob;
        }
        case BlobKind::zeroLength:
        {
            auto blob = blobWithText (mixOnly);
            // Overwrites the second 32-bit word, the length field, with zero, so the header claims
            // no text.
            static_cast<juce::uint32*> (blob.getData())[1] = 0;
            return blob;
        }
        case BlobKind::truncatedMalformed:
        {
            // The header claims 100 bytes more than the text, and the last 10 bytes are then
            // dropped: the zero byte and "></STATE>", so the text ends in the middle of the PARAM
            // tag.
            auto blob = blobWithText (mixOnly, 100);
            blob.setSize (blob.getSize() - 10);
            return blob;
        }
        case BlobKind::truncatedWellFormed:
            // The length overstates the text by 1000 bytes, but the whole text and its zero byte
            // are present, so the blob is expected to be applied.
            return blobWithText (mixOnly, 1000);
        case BlobKind::notXml:
            return blobWithText ("this is not XML at all");
        case BlobKind::documentTypeDeclaration:
            // An entity that refers to itself: expanding it would recurse until the stack overflows.
            return blobWithText ("<?xml version=\"1.0\"?><!doctype STATE [<!ENTITY a \"&a;&a;\">]>"
                                 "<STATE uiCurrentPresetName=\"&a;\"><PARAM id=\"mix\" value=\"25\"/></STATE>");
        case BlobKind::deepNesting:
            // JUCE's parser recurses once per level: this many levels overflow any thread's stack.
            return blobWithText ("<PARAMETERS>" + juce::String::repeatedString ("<a>", 100000)
                                 + juce::String::repeatedString ("</a>", 100000) + "</PARAMETERS>");
        case BlobKind::cutInsideRootStartTag:
            // The text stops inside the root's start tag, even though the header claims 200 more
            // bytes.
            return blobWithText ("<PARAMETERS", 200);
        case BlobKind::instructionInsideRoot:
            // JUCE's parser loops for ever on a processing instruction followed by text.
            return blobWithText ("<PARAMETERS>x<?a b?>y<PARAM id=\"mix\" value=\"25\"/></PARAMETERS>");
        // The same well-formed text as the cut cases; the other root name is accepted.
        case BlobKind::otherRoot:
            return blobWithText (mixOnly);
    }
    return {};
}

class BadBlobTest : public ::testing::TestWithParam<BlobCase>
{
};
} // namespace

TEST_P (BadBlobTest, IsIgnoredOrAppliedWithDefaults)
{
    CorvaneAudioProcessor processor;
    setParameter (processor, "output", -5.0f);
    setParameter (processor, "mix", 60.0f);
    processor.setCurrentPreset ("Kept", true, true);
    // A committed transaction gives the processor an undo step, so an ignored blob can be seen to
    // keep the history and an applied one to clear it.
    processor.beginTransaction ("Global Control");
    setParameter (processor, "mix", 70.0f);
    processor.commitTransaction();
    ASSERT_TRUE (processor.canUndo());

    setState (processor, makeBlob (GetParam().kind));

    if (GetParam().applied)
    {
        EXPECT_EQ (valueOf (processor, "mix"), 25.0f);
        // output is absent from the blob, so loading sets it to its default instead of keeping -5.
        EXPECT_EQ (valueOf (processor, "output"), 0.0f); // absent: its default
        EXPECT_EQ (processor.getCurrentPresetName(), "Other");
        EXPECT_FALSE (processor.isCurrentPresetUser());
        EXPECT_FALSE (processor.canUndo());

        // The root keeps its name in later captures.
        EXPECT_EQ (processor.captureState().getType().toString(), "STATE");
    }
    else
    {
        EXPECT_EQ (valueOf (processor, "mix"), 70.0f);
        EXPECT_EQ (valueOf (processor, "output"), -5.0f);
        EXPECT_EQ (processor.getCurrentPresetName(), "Kept");
        EXPECT_TRUE (processor.isCurrentPresetUser());
        EXPECT_TRUE (processor.isPresetModified());
        EXPECT_TRUE (processor.canUndo());
    }
}

// Only TruncatedWellFormed and OtherRoot are applied; every other kind must be ignored.
INSTANTIATE_TEST_SUITE_P (
    Blobs, BadBlobTest,
    ::testing::Values (BlobCase{ BlobKind::empty, false }, BlobCase{ BlobKind::eightBytes, false },
                       BlobCase{ BlobKind::otherMagic, false }, BlobCase{ BlobKind::zeroLength, false },
                       BlobCase{ BlobKind::truncatedMalformed, false }, BlobCase{ BlobKind::truncatedWellFormed, true },
                       BlobCase{ BlobKind::notXml, false }, BlobCase{ BlobKind::documentTypeDeclaration, false },
                       BlobCase{ BlobKind::deepNesting, false }, BlobCase{ BlobKind::cutInsideRootStartTag, false },
                       BlobCase{ BlobKind::instructionInsideRoot, false }, BlobCase{ BlobKind::otherRoot, true }),
    [] (const auto& testInfo) { return std::string (nameOf (testInfo.param.kind)); });

TEST (ProcessorState, ABlobCutAnywhereInItsFirstBytesChangesNothingOrEverything)
{
    CorvaneAudioProcessor source;
    moveEveryParameter (source);
    source.setCurrentPreset ("Source", true, false);
    const auto full = blobOf (source);
    // The state the full blob must produce, so the last check compares against the source instance
    // itself.
    const auto complete = source.captureState();

    CorvaneAudioProcessor target;
    target.setCurrentPreset ("Target", false, true);
    const auto before = target.captureState();

    // Each cut keeps the first `cut` bytes with the header untouched, covering a blob cut inside
    // the header as well as inside the text.
    for (size_t cut = 1; cut <= 100; ++cut)
    {
        // The header still claims the whole text: the reader parses the bytes present.
        setState (target, juce::MemoryBlock (full.getData(), cut));
        // Compared with the state captured before the loop, so a change from any earlier cut also
        // fails.
        const auto after = target.captureState();
        // A hundred bytes never hold the whole text, so the only right outcome is no change at all.
        ASSERT_TRUE (after.isEquivalentTo (before)) << "cut at byte " << cut << " changed the state";
    }

    // The full blob must still load after a hundred rejected ones.
    setState (target, full);
    EXPECT_TRUE (target.captureState().isEquivalentTo (complete));
}

TEST (ProcessorState, ParameterValuesThatAreNotFiniteNumbersFallBackToTheirDefaults)
{
    CorvaneAudioProcessor source;
    moveEveryParameter (source);
    const auto original = blobOf (source);
    auto xml = juce::AudioProcessor::getXmlFromBinary (original.getData(), (int) original.getSize());
    ASSERT_NE (xml, nullptr);

    // Beyond the range of a double, with exponents JUCE's own reader would overflow an int on, and
    // no number at all.
    const std::vector<const char*> badValues{ "nan", "inf", "-inf", "1e999", "1E699999928474426", "-1e-4294967299",
                                              "abc" };
    // The seven bad strings are handed out in turn, so every one of them is used when there are at
    // least seven PARAM elements.
    size_t index = 0;

    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        param->setAttribute ("value", badValues[index++ % badValues.size()]);

    CorvaneAudioProcessor target;
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    setState (target, blob);

    for (auto* parameter : target.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        // Each parameter must fall back to its default rather than keep a value the text could not
        // give.
        EXPECT_EQ (ranged->getValue(), ranged->getDefaultValue()) << ranged->getParameterID();
        EXPECT_TRUE (std::isfinite (valueOf (target, ranged->getParameterID()))) << ranged->getParameterID();
    }
}

TEST (ProcessorState, FiniteValuesWithLongExponentsAreRead)
{
    CorvaneAudioProcessor source;
    const auto original = blobOf (source);
    auto xml = juce::AudioProcessor::getXmlFromBinary (original.getData(), (int) original.getSize());
    ASSERT_NE (xml, nullptr);

    // Zero times any power of ten is zero; a hundred thousand tenths of 10^5 is one.
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        // Zero times any power of ten is zero, so this huge exponent must still read as 0.
        if (param->getStringAttribute ("id") == "output")
            param->setAttribute ("value", "0e99555555555555555555555555555555");

        // 0.00002 times 10^5 is 2, which the check below expects.
        if (param->getStringAttribute ("id") == "band1_ratio")
            param->setAttribute ("value", "0.00002e+000000000000005");
    }

    CorvaneAudioProcessor target;
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    setState (target, blob);

    EXPECT_EQ (valueOf (target, "output"), 0.0f);
    EXPECT_EQ (valueOf (target, "band1_ratio"), 2.0f);
}

TEST (ProcessorState, LongDigitRunsInTheStateReadWithoutOverflow)
{
    CorvaneAudioProcessor source;
    source.setCurrentPreset ("Mine", true, false);
    const auto original = blobOf (source);
    auto xml = juce::AudioProcessor::getXmlFromBinary (original.getData(), (int) original.getSize());
    ASSERT_NE (xml, nullptr);

    // A non-zero integer, however long, is "true"; a width beyond a double keeps the last size.
    xml->setAttribute ("uiCurrentPresetIsUser", "000000000000000000000000000000000000000000004294967296");
    xml->setAttribute ("uiCurrentPresetModified", "99999999999999999999999999999999999999999");
    xml->setAttribute ("uiSavedWindowSizeSet", "1");
    xml->setAttribute ("uiSavedWindowWidth", "1E699999928474426");
    xml->setAttribute ("uiSavedWindowHeight", "700.5e0");

    CorvaneAudioProcessor target;
    const auto widthBefore = target.getSavedWindowWidth();
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    setState (target, blob);

    EXPECT_TRUE (target.isCurrentPresetUser());
    EXPECT_TRUE (target.isPresetModified());
    // A width beyond the range of a double keeps the value the processor had before, while the
    // height "700.5e0" reads as 700.5.
    EXPECT_EQ (target.getSavedWindowWidth(), widthBefore);
    EXPECT_EQ (target.getSavedWindowHeight(), 700.5f);
}
