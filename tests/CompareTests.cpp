// A/B compare and preset stepping on the real processor: host state, undo steps, per-slot presets.
#include "CorvaneAudioProcessor.h"
#include "PresetMenu.h"
#include "ProcessorValues.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace corvane;
using namespace ProcessorValues;

namespace
{
void setState (CorvaneAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

// This frames text as a binary state: a fixed header int, the text's UTF-8 byte count, the text,
// then a zero byte.
juce::MemoryBlock blobWithText (const juce::String& text)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    out.writeByte (0);
    return blob;
}

/** Every parameter's value, in the order of the parameter list. */
std::vector<float> allValues (const CorvaneAudioProcessor& processor)
{
    std::vector<float> values;

    // Following the fixed id order lets two processors' lists be compared element by element.
    for (const auto& id : getAllParameterIds())
        values.push_back (valueOf (processor, id));

    return values;
}

// temp is declared before processor, so it is built first and destroyed last, outliving the
// processor that uses its folder.
struct Compare : public ::testing::Test
{
    Compare()
    {
        // User presets go to a fresh folder, and the history starts empty, so each test counts
        // only its own undo steps.
        processor.getPresetLibrary().setBaseFolder (temp.folder);
        processor.getUndoManager().clearUndoHistory();
    }

    /** The steps Undo would take back, the newest first. */
    juce::StringArray undoSteps() { return processor.getUndoManager().getUndoDescriptions(); }
    // This indexes the factory preset names; the tests use indices 0 to 2.
    juce::String factory (int index) { return processor.getFactoryPresetNames()[index]; }

    TestFolder temp;
    CorvaneAudioProcessor processor;
};
} // namespace

//==============================================================================
TEST_F (Compare, TheHostStateKeepsBothSlotsAndWhichIsLive)
{
    // A: a factory preset, then edited; B: another preset as it is.
    processor.loadFactoryPreset (factory (0));
    setParameter (processor, "mix", 40.0f);
    processor.selectSlot (CorvaneAudioProcessor::slotB);
    processor.loadFactoryPreset (factory (1));
    setParameter (processor, "output", -6.0f);
    // This sets B's current preset to factory (1). The last check expects B's name without a mark
    // even after the output edit.
    processor.setCurrentPreset (factory (1), false, false);

    const auto valuesB = allValues (processor);
    processor.selectSlot (CorvaneAudioProcessor::slotA);
    const auto valuesA = allValues (processor);
    // The two slots must differ, or the checks below could not tell them apart.
    ASSERT_NE (valuesA, valuesB);

    // For each live slot, the loop saves, restores into a fresh processor and compares. It then
    // switches both to the other slot, compares again, and puts the original back.
    for (const int live : { CorvaneAudioProcessor::slotA, CorvaneAudioProcessor::slotB })
    {
        SCOPED_TRACE (CorvaneAudioProcessor::getSlotName (live).toStdString());
        processor.selectSlot (live);

        CorvaneAudioProcessor restored;
        setState (restored, blobOf (processor));

        EXPECT_EQ (restored.getLiveSlot(), live);
        EXPECT_EQ (allValues (restored), live == CorvaneAudioProcessor::slotA ? valuesA : valuesB);
        EXPECT_EQ (restored.getCurrentPresetDisplayName(), processor.getCurrentPresetDisplayName());

        // 1 - live picks the other slot, which relies on the two slot constants being 0 and 1.
        restored.selectSlot (1 - live);
        processor.selectSlot (1 - live);
        EXPECT_EQ (allValues (restored), live == CorvaneAudioProcessor::slotA ? valuesB : valuesA);
        EXPECT_EQ (restored.getCurrentPresetDisplayName(), processor.getCurrentPresetDisplayName());
        processor.selectSlot (live);
    }

    EXPECT_EQ (processor.getCurrentPresetDisplayName(), factory (1));
}

TEST_F (Compare, ARestoredStateSavesAgainByteForByte)
{
    // Hosts compare states to tell whether a project changed: both slots must read back exactly.
    juce::Random random (42);

    // Seed 42 fills every parameter with random values in A, then in B. The second switch to B
    // changes nothing, because B is already live.
    for (int slot = 0; slot < 2; ++slot)
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());

        processor.selectSlot (CorvaneAudioProcessor::slotB);
    }

    const auto saved = blobOf (processor);
    CorvaneAudioProcessor restored;
    setState (restored, saved);
    // Saving the restored processor must give the same bytes as the state it was restored from.
    EXPECT_EQ (blobOf (restored), saved);
}

TEST_F (Compare, APresetFromTheHostsBrowserLoadsIntoTheLiveSlotOnly)
{
    setParameter (processor, "mix", 40.0f);
    processor.selectSlot (CorvaneAudioProcessor::slotB);

    CorvaneAudioProcessor source;
    source.loadFactoryPreset (factory (1));
    juce::MemoryBlock preset;
    // This is a one-slot preset state, of the kind a host's preset browser hands over.
    source.getPresetStateInformation (preset);

    // Loaded while B is live, it replaces only B; A keeps its mix of 40.
    setState (processor, preset);
    EXPECT_EQ (processor.getLiveSlot(), CorvaneAudioProcessor::slotB);
    EXPECT_EQ (allValues (processor), allValues (source));
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), factory (1));

    // Saved again it is a whole state, with both slots.
    const auto saved = blobOf (processor);
    CorvaneAudioProcessor restored;
    setState (restored, saved);
    EXPECT_EQ (restored.getLiveSlot(), CorvaneAudioProcessor::slotB);

    // Both the processor and its saved-and-restored copy still hold 40 in A.
    for (auto* p : { &processor, &restored })
    {
        p->selectSlot (CorvaneAudioProcessor::slotA);
        EXPECT_FLOAT_EQ (valueOf (*p, "mix"), 40.0f);
    }
}

TEST_F (Compare, AStateSavedBeforeTheSlotsLoadsIntoAWithBAlike)
{
    // Written by the plug-in before it had two slots: "Vocal Smooth" with band 2's threshold at
    // -30 dB and the mix at 80 %.
    const auto file = juce::File (CORVANE_TEST_FIXTURES).getChildFile ("state-before-ab.b64");
    juce::MemoryOutputStream decoded;
    const auto text = file.loadFileAsString().removeCharacters (" \r\n");
    ASSERT_TRUE (text.isNotEmpty()) << file.getFullPathName();
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, text));

    CorvaneAudioProcessor restored;
    // B is made live beforehand, so the check that loading leaves A live means something.
    restored.selectSlot (CorvaneAudioProcessor::slotB); // not where a loaded state leaves it
    setState (restored, decoded.getMemoryBlock());

    EXPECT_EQ (restored.getLiveSlot(), CorvaneAudioProcessor::slotA);
    EXPECT_FLOAT_EQ (valueOf (restored, "band2_threshold"), -30.0f);
    EXPECT_FLOAT_EQ (valueOf (restored, "mix"), 80.0f);
    EXPECT_EQ (restored.getCurrentPresetDisplayName(), "Vocal Smooth *");
    // Loading a state leaves nothing to undo.
    EXPECT_FALSE (restored.canUndo());

    const auto valuesA = allValues (restored);
    restored.selectSlot (CorvaneAudioProcessor::slotB);
    // The old state has no second slot, so B is filled with A's values and preset name.
    EXPECT_EQ (allValues (restored), valuesA);
    EXPECT_EQ (restored.getCurrentPresetDisplayName(), "Vocal Smooth *");
}

TEST_F (Compare, SwitchingIsOneNamedStepAndUndoSwitchesBack)
{
    setParameter (processor, "mix", 40.0f);

    processor.selectSlot (CorvaneAudioProcessor::slotB);
    EXPECT_EQ (processor.getLiveSlot(), CorvaneAudioProcessor::slotB);
    EXPECT_FLOAT_EQ (valueOf (processor, "mix"), 100.0f); // B holds what A was at the start
    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Switch to B" }));

    // Choosing the live slot again changes nothing.
    processor.selectSlot (CorvaneAudioProcessor::slotB);
    EXPECT_EQ (undoSteps().size(), 1);

    // Undo restores the slot together with its values, which here is A with a mix of 40. Redo
    // returns to B at 100.
    processor.undo();
    EXPECT_EQ (processor.getLiveSlot(), CorvaneAudioProcessor::slotA);
    EXPECT_FLOAT_EQ (valueOf (processor, "mix"), 40.0f);

    processor.redo();
    EXPECT_EQ (processor.getLiveSlot(), CorvaneAudioProcessor::slotB);
    EXPECT_FLOAT_EQ (valueOf (processor, "mix"), 100.0f);

    processor.selectSlot (CorvaneAudioProcessor::slotA);
    // Newest first: a fresh switch goes on top of the redone one.
    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Switch to A", "Switch to B" }));
    EXPECT_FLOAT_EQ (valueOf (processor, "mix"), 40.0f);
}

TEST_F (Compare, EditsOnBothSidesOfASwitchUndoInOrder)
{
    // A transaction wraps the edit in one step under the given name.
    processor.beginTransaction ("Change Mix");
    setParameter (processor, "mix", 40.0f);
    processor.commitTransaction();
    processor.selectSlot (CorvaneAudioProcessor::slotB);
    processor.beginTransaction ("Change Output");
    setParameter (processor, "output", 3.0f);
    processor.commitTransaction();

    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Change Output", "Switch to B", "Change Mix" }));

    processor.undo();
    // The first undo reverts B's output. The second switches back to A, and the third reverts A's
    // mix.
    EXPECT_FLOAT_EQ (valueOf (processor, "output"), 0.0f);
    processor.undo();
    EXPECT_EQ (processor.getLiveSlot(), CorvaneAudioProcessor::slotA);
    EXPECT_FLOAT_EQ (valueOf (processor, "mix"), 40.0f);
    processor.undo();
    EXPECT_FLOAT_EQ (valueOf (processor, "mix"), 100.0f);

    // Redoing all three ends on B with its edit, while A still holds its own mix and the default
    // output.
    for (int i = 0; i < 3; ++i)
        processor.redo();

    EXPECT_EQ (processor.getLiveSlot(), CorvaneAudioProcessor::slotB);
    EXPECT_FLOAT_EQ (valueOf (processor, "output"), 3.0f);
    processor.selectSlot (CorvaneAudioProcessor::slotA);
    EXPECT_FLOAT_EQ (valueOf (processor, "mix"), 40.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "output"), 0.0f);
}

TEST_F (Compare, CopyPutsTheLiveSlotIntoTheOtherAsOneStep)
{
    processor.loadFactoryPreset (factory (2));
    setParameter (processor, "mix", 40.0f);
    // The preset load and the edit are dropped from history, so the copy is the only step.
    processor.getUndoManager().clearUndoHistory();

    processor.copyLiveSlotToOther();
    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Copy A to B" }));
    EXPECT_EQ (processor.getLiveSlot(), CorvaneAudioProcessor::slotA);

    // A copy of what is already there is no step.
    processor.copyLiveSlotToOther();
    EXPECT_EQ (undoSteps().size(), 1);

    const auto valuesA = allValues (processor);
    processor.selectSlot (CorvaneAudioProcessor::slotB);
    EXPECT_EQ (allValues (processor), valuesA);
    // B takes A's preset name and modified mark along with the values.
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), factory (2) + " *");

    processor.undo(); // the switch
    processor.undo(); // the copy
    // After undoing the switch and the copy, B is back to defaults and shows "Presets", the name
    // for a slot with no preset.
    processor.selectSlot (CorvaneAudioProcessor::slotB);
    EXPECT_FLOAT_EQ (valueOf (processor, "mix"), 100.0f);
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), "Presets");

    setParameter (processor, "mix", 55.0f);
    processor.copyLiveSlotToOther();
    // The copy is named by direction, with the live slot first.
    EXPECT_EQ (undoSteps()[0], "Copy B to A");
}

TEST_F (Compare, EachSlotKeepsItsPresetAndModifiedFlagAndPresetsLoadIntoTheLiveSlot)
{
    processor.loadFactoryPreset (factory (0));
    setParameter (processor, "mix", 40.0f);
    ASSERT_TRUE (processor.isPresetModified());

    processor.selectSlot (CorvaneAudioProcessor::slotB);
    // The modified flag is per slot, so B is unmodified.
    EXPECT_FALSE (processor.isPresetModified());
    ASSERT_TRUE (processor.saveUserPreset ("Mine"));
    processor.loadFactoryPreset (factory (1));
    // Loading the user preset marks B's preset as a user preset and replaces the factory (1) load.
    ASSERT_TRUE (processor.loadUserPreset ("Mine"));
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), "Mine");
    EXPECT_TRUE (processor.isCurrentPresetUser());

    processor.selectSlot (CorvaneAudioProcessor::slotA);
    // A keeps its factory preset, its modified mark and its mix through B's preset changes.
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), factory (0) + " *");
    EXPECT_FALSE (processor.isCurrentPresetUser());
    EXPECT_TRUE (processor.isPresetModified());
    EXPECT_FLOAT_EQ (valueOf (processor, "mix"), 40.0f);

    processor.selectSlot (CorvaneAudioProcessor::slotB);
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), "Mine");
    EXPECT_TRUE (processor.isCurrentPresetUser());
}

TEST_F (Compare, ThePowerAndTheWindowSizeStayThroughASwitch)
{
    // Window size and power are not per slot, so both survive the switch.
    processor.setSavedWindowSize (1500.0f, 900.0f);
    setParameter (processor, "power", 0.0f);
    processor.selectSlot (CorvaneAudioProcessor::slotB);

    EXPECT_FALSE (processor.isPowerOn());
    EXPECT_TRUE (processor.isSavedWindowSizeSet());
    EXPECT_FLOAT_EQ (processor.getSavedWindowWidth(), 1500.0f);

    // A user preset holds one slot, never both.
    ASSERT_TRUE (processor.saveUserPreset ("One"));
    juce::ValueTree preset;
    ASSERT_TRUE (processor.getPresetLibrary().readPresetFile ("One", preset));
    // The saved preset file has neither the stored slot nor the live-slot marker.
    EXPECT_FALSE (preset.getChildWithName ("OTHER_SLOT").isValid());
    EXPECT_FALSE (preset.hasProperty ("uiLiveSlot"));
}

TEST_F (Compare, AHostileStoredSlotIsReadThroughTheGuards)
{
    setParameter (processor, "mix", 30.0f);
    const auto blob = blobOf (processor);
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);

    // OTHER_SLOT holds the slot that is not live; its contents are replaced with bad values.
    auto* stored = xml->getChildByName ("OTHER_SLOT");
    ASSERT_NE (stored, nullptr);
    stored->deleteAllChildElements();

    // These are a value that is not a number, one far out of range, a valid one and an unknown id.
    const std::pair<const char*, const char*> values[]{ { "mix", "nan" },
                                                        { "output", "1e9" },
                                                        { "band1_threshold", "-20" },
                                                        { "no_such_parameter", "3" } };

    for (const auto& [id, value] : values)
    {
        auto* param = stored->createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }

    // This adds a nested OTHER_SLOT with a non-boolean user flag, and a live slot index of 7.
    stored->createNewChildElement ("OTHER_SLOT")->setAttribute ("uiCurrentPresetIsUser", "maybe");
    xml->setAttribute ("uiLiveSlot", "7");

    CorvaneAudioProcessor restored;
    // Reframing with blobWithText sends the edited XML through setStateInformation.
    setState (restored, blobWithText (xml->toString()));
    // The invalid live index falls back to A, whose mix of 30 stays.
    EXPECT_EQ (restored.getLiveSlot(), CorvaneAudioProcessor::slotA);
    EXPECT_FLOAT_EQ (valueOf (restored, "mix"), 30.0f);

    const auto slot = restored.getStoredSlot();
    // The stored slot is rebuilt with exactly one child per parameter and without the nested slot.
    EXPECT_EQ (slot.getNumChildren(), numParameters);
    EXPECT_FALSE (slot.getChildWithName ("OTHER_SLOT").isValid());

    restored.selectSlot (CorvaneAudioProcessor::slotB);
    EXPECT_FLOAT_EQ (valueOf (restored, "mix"), 30.0f); // a value that is no number: the live one
    // 1e9 is clamped to the end of the output range.
    EXPECT_FLOAT_EQ (valueOf (restored, "output"),
                     restored.getParameterTree().getParameter ("output")->getNormalisableRange().end);
    EXPECT_FLOAT_EQ (valueOf (restored, "band1_threshold"), -20.0f);
    // "maybe" is read as not a user preset.
    EXPECT_FALSE (restored.isCurrentPresetUser());

    for (const auto value : allValues (restored))
        EXPECT_TRUE (std::isfinite (value));
}

TEST_F (Compare, SwitchingNeverWaitsForTheAudioCallback)
{
    setParameter (processor, "mix", 40.0f);

    // A block in progress holds the callback lock; a switch changes parameters as automation
    // does, so it finishes while the block still runs.
    std::atomic<bool> locked{ false }, switched{ false }, releasedFirst{ false };
    // This thread holds the callback lock for up to two seconds, or until the switch is done.
    std::thread audio (
        [&]
        {
            const juce::ScopedLock lock (processor.getCallbackLock());
            locked = true;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (2);

            while (! switched && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            // This is true only if the thread gave up waiting before the switch finished.
            releasedFirst = ! switched;
        });

    // Spinning until the lock is held makes selectSlot run while the lock is taken.
    while (! locked)
        std::this_thread::yield();

    processor.selectSlot (CorvaneAudioProcessor::slotB);
    switched = true;
    audio.join();

    // The switch returned while the lock was still held.
    EXPECT_FALSE (releasedFirst);
    // B's mix is its default of 100.
    EXPECT_FLOAT_EQ (valueOf (processor, "mix"), 100.0f);
}

//==============================================================================
TEST_F (Compare, SteppingGoesThroughFactoryThenUserPresetsBothWaysOneStepEach)
{
    const auto factoryNames = processor.getFactoryPresetNames();
    ASSERT_GE (factoryNames.size(), 2);
    // These are saved into the test's own folder, so they are the only two user presets.
    ASSERT_TRUE (processor.saveUserPreset ("Alpha"));
    ASSERT_TRUE (processor.saveUserPreset ("Beta"));

    // The callback is empty; this test uses only stepPreset and buildMenu.
    PresetFlows flows ([] {});
    flows.setProcessor (&processor);
    // Starting at the second-to-last factory preset brings the end of the factory list and the
    // wrap-around within a few steps.
    processor.loadFactoryPreset (factoryNames[factoryNames.size() - 2]);
    processor.getUndoManager().clearUndoHistory();

    struct Expected
    {
        int direction;
        juce::String name;
        bool isUser;
    };

    // Stepping forward runs past the last factory preset into the user presets in order, then
    // wraps to the first factory one. Stepping backward wraps to the last user preset and returns
    // the same way.
    const Expected steps[]{ { 1, factoryNames[factoryNames.size() - 1], false },
                            { 1, "Alpha", true },
                            { 1, "Beta", true },
                            { 1, factoryNames[0], false },
                            { -1, "Beta", true },
                            { -1, "Alpha", true },
                            { -1, factoryNames[factoryNames.size() - 1], false } };

    int expectedSteps = 0;

    for (const auto& step : steps)
    {
        ASSERT_TRUE (flows.stepPreset (step.direction));
        EXPECT_EQ (processor.getCurrentPresetName(), step.name);
        EXPECT_EQ (processor.isCurrentPresetUser(), step.isUser);
        // A preset reached by stepping is never shown as modified.
        EXPECT_FALSE (processor.isPresetModified());
        // Each step adds exactly one undo step.
        EXPECT_EQ (processor.getUndoManager().getUndoDescriptions().size(), ++expectedSteps) << step.name;
    }

    // The menu ticks the user preset that is current, and only that one.
    flows.stepPreset (1);
    const auto menu = PresetFlows::buildMenu (processor);
    juce::StringArray ticked;

    // This collects the text of each ticked item in the menu.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isTicked)
            ticked.add (it.getItem().text);

    EXPECT_EQ (ticked, juce::StringArray ({ "Alpha" }));
}
