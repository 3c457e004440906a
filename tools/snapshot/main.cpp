// corvane-snapshot: opens the editor for a processor that plays programme material through a
// factory preset, and writes pictures of it as PNG files.
//
//   corvane-snapshot [--out FOLDER] [--size 50|75|100|125|150|all]... [--preset NAME] [--power on|off|both]
//                    [--scene preset|graph|messages|solo] [--menus] [--dialogs] [--threshold DB] [--user-preset NAME]
//                    [--solo BAND | --listen BAND]
//
// Each picture is named editor-SIZE.png (editor-SIZE-off.png with the power off). The graph scene
// replaces the preset by three bands, one of them full and the selected one compressing, and names
// its pictures graph-SIZE.png. --solo and --listen show a band (1 to 10) soloed or listened to. The messages scene
// shows the preset with two value labels telling why a typed text was not taken and the output knob's tooltip, with
// settings B live (a copy of A with a lower threshold; messages-SIZE.png). The solo scene is the graph scene with
// the narrow low band bypassed and the selected band soloed (solo-SIZE.png). The window size for each display size is
// the one a new editor takes on a 1920 x 1040 work area.
//
// --menus also opens the editor at 100 % in a window, with two user presets of its own, and writes
// it with the preset menu (menu-presets.png), the display-size menu (menu-display-size.png) and
// the save dialog (dialog-save.png) open over it. Menus and dialogs are windows: this needs a display.
//
// --dialogs writes, for each --size, the preset dialogs over the editor with a user preset whose
// name mixes scripts: the preset menu (menu-presets-SIZE.png), save (dialog-save-SIZE.png), delete
// (dialog-delete-SIZE.png), the message after saving under a name that file names cannot hold as typed
// (dialog-saved-SIZE.png) and the invalid-name message (dialog-invalid-SIZE.png).
//
// --threshold sets the threshold of every active band (-60 to 0 dB). --user-preset saves the state
// as a user preset of that name in a temporary folder and loads it, so the preset button shows the
// name (a long one shows how it is cut); with --menus it is listed in the preset menu too.

#include "BenchProcessor.h"
#include "CorvaneAudioProcessorEditor.h"
#include "EditorSizing.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <optional>

#include <cstdio>

namespace
{
constexpr int exitUsage = 2;
constexpr int exitFailure = 1;
const int allSizes[] = { 50, 75, 100, 125, 150 };

void usage()
{
    std::fprintf (stderr,
                  "usage: corvane-snapshot [--out FOLDER] [--size 50|75|100|125|150|all]... "
                  "[--preset NAME] [--power on|off|both] [--scene preset|graph|messages|solo] [--menus] [--dialogs] "
                  "[--solo BAND | --listen BAND] "
                  "[--threshold DB] [--user-preset NAME]\n");
}

int presetForPercent (int percent)
{
    for (int i = 0; i < 5; ++i)
        if (allSizes[i] == percent)
            return i;

    return -1;
}

struct Options
{
    juce::File out = juce::File::getCurrentWorkingDirectory();
    juce::Array<int> sizes;
    juce::String preset{ "Three-Zone Control" };
    bool powerOn = true, powerOff = true;
    bool graphScene = false;
    bool messagesScene = false;
    bool soloScene = false;
    bool menus = false;
    bool dialogs = false;
    std::optional<float> threshold;
    juce::String userPreset;
    CorvaneAudioProcessor::Monitor monitor;
};

/** The graph scene's bands: a full band under everything, a narrow one low down and the selected
    one, set to compress the programme's upper mids hard.
*/
constexpr int graphSceneSelected = 2;

void setUpGraphScene (BenchProcessor& bench)
{
    struct Band
    {
        float frequency, width, threshold, ratio;
    };

    const Band bands[] = { { 400.0f, 10.0f, -20.0f, 1.6f },
                           { 90.0f, 1.2f, -32.0f, 3.0f },
                           { 2500.0f, 2.2f, -48.0f, 6.0f } };
    bench.get().deactivateAllBands();

    for (int slot = 0; slot < 3; ++slot)
    {
        bench.setBand (slot, corvane::sourceField, 0.0f);
        bench.setBand (slot, corvane::detectField, 0.0f);
        bench.setBand (slot, corvane::frequencyField, bands[slot].frequency);
        bench.setBand (slot, corvane::widthField, bands[slot].width);
        bench.setBand (slot, corvane::thresholdField, bands[slot].threshold);
        bench.setBand (slot, corvane::ratioField, bands[slot].ratio);
        bench.setBand (slot, corvane::attackField, 10.0f);
        bench.setBand (slot, corvane::releaseField, 120.0f);
        bench.setBand (slot, corvane::makeupField, 0.0f);
        bench.setBand (slot, corvane::activeField, 1.0f);
    }
}

bool parse (const juce::StringArray& args, Options& o)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const bool hasValue = i + 1 < args.size();

        if ((a == "--out" || a == "--size" || a == "--sizes" || a == "--preset" || a == "--power" || a == "--scene"
             || a == "--threshold" || a == "--user-preset" || a == "--solo" || a == "--listen")
            && ! hasValue)
            return false;

        if (a == "--out")
            o.out = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        else if (a == "--size" || a == "--sizes")
        {
            for (const auto& item : juce::StringArray::fromTokens (args[++i], ",", {}))
            {
                if (item == "all")
                {
                    for (int s : allSizes)
                        o.sizes.addIfNotAlreadyThere (s);
                }
                else if (presetForPercent (item.trimCharactersAtEnd ("%").getIntValue()) >= 0)
                    o.sizes.addIfNotAlreadyThere (item.trimCharactersAtEnd ("%").getIntValue());
                else
                    return false;
            }
        }
        else if (a == "--preset")
            o.preset = args[++i];
        else if (a == "--scene")
        {
            const auto v = args[++i];
            o.graphScene = v == "graph";
            o.messagesScene = v == "messages";
            o.soloScene = v == "solo";
            o.graphScene = o.graphScene || o.soloScene;

            if (! (o.graphScene || o.messagesScene || o.soloScene || v == "preset"))
                return false;
        }
        else if (a == "--solo" || a == "--listen")
        {
            const auto v = args[++i];
            const int band = v.getIntValue();

            if (! v.containsOnly ("0123456789") || band < 1 || band > corvane::numBands)
                return false;

            o.monitor = { a == "--solo" ? CorvaneAudioProcessor::MonitorMode::solo
                                        : CorvaneAudioProcessor::MonitorMode::listen,
                          band - 1 };
        }
        else if (a == "--menus")
            o.menus = true;
        else if (a == "--dialogs")
            o.dialogs = true;
        else if (a == "--threshold")
        {
            const auto v = args[++i];

            if (! v.containsOnly ("-+.0123456789") || ! juce::isPositiveAndNotGreaterThan (-v.getFloatValue(), 60.0f))
                return false;

            o.threshold = v.getFloatValue();
        }
        else if (a == "--user-preset")
        {
            o.userPreset = args[++i].trim();

            if (o.userPreset.isEmpty())
                return false;
        }
        else if (a == "--power")
        {
            const auto v = args[++i];
            o.powerOn = v == "on" || v == "both";
            o.powerOff = v == "off" || v == "both";

            if (! (o.powerOn || o.powerOff))
                return false;
        }
        else
            return false;
    }

    if (o.sizes.isEmpty() && (o.dialogs || ! o.menus))
        o.sizes.add (100);

    return true;
}

/** A new temporary folder, deleted with everything in it at the end of the scope. */
struct ScopedFolder
{
    ScopedFolder() { folder.createDirectory(); }
    ~ScopedFolder() { folder.deleteRecursively(); }

    const juce::File folder = juce::File::createTempFile ("corvane-snapshot");

    JUCE_DECLARE_NON_COPYABLE (ScopedFolder)
};

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

/** One picture: a fresh editor at the size a new one takes for this display size. */
bool snapshot (BenchProcessor& bench, int percent, bool power, int selectBand, const juce::File& file,
               bool showMessages, CorvaneAudioProcessor::Monitor monitor)
{
    auto& processor = bench.get();
    bench.set ("power", power ? 1.0f : 0.0f);
    bench.run (64); // the analyser publishes every 2048 samples: let spectra and meters settle

    const auto size =
        EditorSizing::defaultWindowSize (processor.getProductInfo(), 1920, 1040, presetForPercent (percent));
    processor.setSavedWindowSize ((float) size.width, (float) size.height);

    std::unique_ptr<CorvaneAudioProcessorEditor> editor (
        dynamic_cast<CorvaneAudioProcessorEditor*> (processor.createEditorIfNeeded()));

    if (editor == nullptr)
        return false;

    editor->setSize (size.width, size.height);

    if (selectBand >= 0)
        editor->getGui().selectBand (selectBand);

    // Hearing a band alone lasts as long as its editor: it is set for each picture anew.
    processor.setMonitor (monitor);

    // The timer's work: select, load the panel, fade to the power state, follow the meters.
    for (int tick = 0; tick < 10; ++tick)
    {
        bench.run (3);
        editor->getGui().runTimerTick();
    }

    if (showMessages)
    {
        // Texts typed into the labels that are no values, and the tooltip of the knob in the corner,
        // where a tip has the least room.
        auto& gui = editor->getGui();
        gui.getValueLabel (CorvaneGUI::thresholdKnob).setText ("loud", juce::sendNotificationSync);
        gui.getValueLabel (CorvaneGUI::frequencyKnob).setText ("3 ms", juce::sendNotificationSync);
        auto& output = gui.getKnob (CorvaneGUI::outputKnob);
        editor->getTooltipWindow().displayTip (output.getScreenBounds().getCentre(), output.getTooltip());
    }

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    processor.editorBeingDeleted (editor.get());
    editor.reset();

    const bool written = writePng (image, file);
    std::printf ("%s %dx%d %s\n", written ? "wrote" : "FAILED", size.width, size.height,
                 file.getFullPathName().toRawUTF8());
    return written;
}
juce::Component* topModalComponent()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    return modal.getNumModalComponents() > 0 ? modal.getModalComponent (0) : nullptr;
}

/** The editor with the window that open() shows drawn over it where it stands on the screen. */
bool snapshotWithPopup (CorvaneAudioProcessorEditor& editor, const std::function<void()>& open, const juce::File& file)
{
    open();

    // Menus and dialogs build their windows at once: they are drawn before anything can dismiss them.
    auto* popup = topModalComponent();

    if (popup == nullptr)
        return false;

    // The picture grows to take in a menu that reaches past the editor's edge, as it may on screen.
    const auto popupArea = popup->getScreenBounds() - editor.getScreenPosition();
    const auto canvas = editor.getLocalBounds().getUnion (popupArea);
    juce::Image image (juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF1E2024));
        g.drawImageAt (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), -canvas.getX(),
                       -canvas.getY());
        g.drawImageAt (popup->createComponentSnapshot (popup->getLocalBounds(), true, 1.0f),
                       popupArea.getX() - canvas.getX(), popupArea.getY() - canvas.getY());
    }

    popup->exitModalState (0);
    const bool written = writePng (image, file);
    std::printf ("%s %s\n", written ? "wrote" : "FAILED", file.getFullPathName().toRawUTF8());
    return written;
}

/** The editor in a window of its own at the size a new editor takes for a display-size preset on a
    1920 x 1040 work area, after ten timer ticks of the programme.
*/
std::unique_ptr<CorvaneAudioProcessorEditor> openInWindow (BenchProcessor& bench, int sizePreset)
{
    auto& processor = bench.get();
    const auto size = EditorSizing::defaultWindowSize (processor.getProductInfo(), 1920, 1040, sizePreset);
    processor.setSavedWindowSize ((float) size.width, (float) size.height);

    std::unique_ptr<CorvaneAudioProcessorEditor> editor (
        dynamic_cast<CorvaneAudioProcessorEditor*> (processor.createEditorIfNeeded()));

    if (editor == nullptr)
        return nullptr;

    editor->setSize (size.width, size.height);
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);

    for (int tick = 0; tick < 10; ++tick)
    {
        bench.run (3);
        editor->getGui().runTimerTick();
    }

    return editor;
}

/** The editor at a display size in a real window, with the preset dialogs open in turn. */
bool snapshotDialogs (BenchProcessor& bench, int percent, const juce::File& out)
{
    auto& processor = bench.get();
    const juce::TemporaryFile presetsHome;
    presetsHome.getFile().createDirectory();
    processor.getPresetLibrary().setBaseFolder (presetsHome.getFile());

    const auto current = processor.getCurrentPresetName();
    const auto name = juce::String::fromUTF8 ("Gesang \xc3\x84 caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac Lead");
    processor.saveUserPreset (name);
    bench.set ("power", 1.0f);
    bench.run (64);

    auto editor = openInWindow (bench, presetForPercent (percent));

    if (editor == nullptr)
        return false;

    auto& bar = editor->getMenuBar();
    auto& flows = bar.getPresetFlows();
    const auto suffix = "-" + juce::String (percent) + ".png";
    bool ok = snapshotWithPopup (
        *editor, [&] { bar.showPresetMenu(); }, out.getChildFile ("menu-presets" + suffix));
    ok = snapshotWithPopup (
             *editor, [&] { bar.showSaveDialog(); }, out.getChildFile ("dialog-save" + suffix))
         && ok;
    ok = snapshotWithPopup (
             *editor, [&] { flows.openDeleteConfirmation (name); }, out.getChildFile ("dialog-delete" + suffix))
         && ok;
    ok = snapshotWithPopup (
             *editor, [&] { flows.save ("AC/DC: " + name); }, out.getChildFile ("dialog-saved" + suffix))
         && ok;
    ok = snapshotWithPopup (
             *editor, [&] { flows.save ("CON"); }, out.getChildFile ("dialog-invalid" + suffix))
         && ok;

    processor.editorBeingDeleted (editor.get());
    editor.reset();
    processor.loadFactoryPreset (current);
    presetsHome.getFile().deleteRecursively();
    return ok;
}

/** The editor at 100 % in a real window, with its menus and the save dialog open in turn. */
bool snapshotMenus (BenchProcessor& bench, const juce::File& out, const juce::String& userPreset)
{
    auto& processor = bench.get();
    const auto current = processor.getCurrentPresetName();
    const bool currentIsUser = processor.isCurrentPresetUser();
    processor.saveUserPreset ("Lead Vocal");
    processor.saveUserPreset ("Drum Bus");

    if (userPreset.isNotEmpty())
        processor.saveUserPreset (userPreset);

    if (currentIsUser)
        processor.loadUserPreset (current);
    else
        processor.loadFactoryPreset (current);

    bench.set ("power", 1.0f);
    bench.run (64);

    auto editor = openInWindow (bench, presetForPercent (100));

    if (editor == nullptr)
        return false;

    auto& bar = editor->getMenuBar();
    bool ok = snapshotWithPopup (
        *editor, [&] { bar.showPresetMenu(); }, out.getChildFile ("menu-presets.png"));
    ok = snapshotWithPopup (
             *editor, [&] { bar.showDisplaySizeMenu(); }, out.getChildFile ("menu-display-size.png"))
         && ok;
    ok = snapshotWithPopup (
             *editor, [&] { bar.showSaveDialog(); }, out.getChildFile ("dialog-save.png"))
         && ok;

    processor.editorBeingDeleted (editor.get());
    editor.reset();
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    Options options;

    if (! parse (args, options))
    {
        usage();
        return exitUsage;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const ProgrammeMaterial material;
    BenchProcessor bench (material);
    auto& processor = bench.get();

    if (! processor.getFactoryPresetNames().contains (options.preset))
    {
        std::fprintf (stderr, "corvane-snapshot: no factory preset \"%s\"; there are: %s\n", options.preset.toRawUTF8(),
                      processor.getFactoryPresetNames().joinIntoString (", ").toRawUTF8());
        return exitUsage;
    }

    processor.loadFactoryPreset (options.preset);

    if (options.graphScene)
        setUpGraphScene (bench);

    // The solo scene: the graph scene with its narrow low band bypassed and the selected band soloed.
    if (options.soloScene)
    {
        if (auto* bypass = processor.getBandBypassParameter (1))
            bypass->setValueNotifyingHost (1.0f);

        options.monitor = { CorvaneAudioProcessor::MonitorMode::solo, graphSceneSelected };
    }

    if (options.threshold.has_value())
        for (int slot = 0; slot < corvane::numBands; ++slot)
            if (processor.isBandActive (slot))
                bench.setBand (slot, corvane::thresholdField, *options.threshold);

    // User presets go to a folder of this run's own, never to the user's.
    const ScopedFolder presetsHome;
    processor.getPresetLibrary().setBaseFolder (presetsHome.folder);

    if (options.userPreset.isNotEmpty()
        && ! (processor.saveUserPreset (options.userPreset) && processor.loadUserPreset (options.userPreset)))
    {
        std::fprintf (stderr, "corvane-snapshot: cannot save the user preset \"%s\"\n", options.userPreset.toRawUTF8());
        return exitFailure;
    }

    if (options.messagesScene)
    {
        // B live: a copy of A with its threshold lowered, so the menu bar shows B lit and modified.
        processor.copyLiveSlotToOther();
        processor.selectSlot (CorvaneAudioProcessor::slotB);
        bench.setBand (0, corvane::thresholdField, -36.0f);
    }

    const auto name = juce::String (options.soloScene       ? "solo-"
                                    : options.graphScene    ? "graph-"
                                    : options.messagesScene ? "messages-"
                                                            : "editor-");
    const int selectBand = options.graphScene ? graphSceneSelected : -1;

    if (! options.out.isDirectory() && options.out.createDirectory().failed())
    {
        std::fprintf (stderr, "corvane-snapshot: cannot create %s\n", options.out.getFullPathName().toRawUTF8());
        return exitFailure;
    }

    bool ok = true;

    for (int percent : options.sizes)
    {
        if (options.dialogs)
        {
            ok = snapshotDialogs (bench, percent, options.out) && ok;
            continue;
        }

        if (options.powerOn)
            ok = snapshot (bench, percent, true, selectBand,
                           options.out.getChildFile (name + juce::String (percent) + ".png"), options.messagesScene,
                           options.monitor)
                 && ok;

        if (options.powerOff)
            ok = snapshot (bench, percent, false, selectBand,
                           options.out.getChildFile (name + juce::String (percent) + "-off.png"), options.messagesScene,
                           {})
                 && ok;
    }

    if (options.menus)
        ok = snapshotMenus (bench, options.out, options.userPreset) && ok;

    return ok ? 0 : exitFailure;
}
