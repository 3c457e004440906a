// The editor's cost per frame with the software renderer: a full repaint, and the frame the
// 33 ms timer causes while the host plays.
#include "BenchProcessor.h"
#include "CorvaneAudioProcessorEditor.h"
#include "GraphComponent.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int editorWidth = 1223, editorHeight = 728; // the 100 % size on a 1920 x 1040 work area

/** Ten bands playing programme material, and an editor at its 100 % size that has settled. */
struct EditorRig
{
    EditorRig()
    {
        bench.setUpBands (10);
        bench.run (200);
        bench.get().setSavedWindowSize ((float) editorWidth, (float) editorHeight);
        editor.reset (dynamic_cast<CorvaneAudioProcessorEditor*> (bench.get().createEditorIfNeeded()));
        editor->setSize (editorWidth, editorHeight);

        for (int tick = 0; tick < 10; ++tick)
            editor->getGui().runTimerTick();
    }

    ~EditorRig()
    {
        bench.get().editorBeingDeleted (editor.get());
        editor.reset();
    }

    /** Paints the editor into the image as a window would, within the given area only. */
    void paint (juce::Rectangle<int> area)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        editor->paintEntireComponent (g, true);
    }

    ProgrammeMaterial material;
    BenchProcessor bench{ material };
    std::unique_ptr<CorvaneAudioProcessorEditor> editor;
    juce::Image image{ juce::Image::ARGB, editorWidth, editorHeight, true, juce::SoftwareImageType() };
};

void reportMilliseconds (benchmark::State& state)
{
    state.counters["ms_per_frame"] = benchmark::Counter ((double) state.iterations() * 1.0e-3,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

/** Everything, as after the window was uncovered; the static layer image is already made. */
static void EditorFullRepaint (benchmark::State& state)
{
    EditorRig rig;

    for (auto _ : state)
    {
        rig.paint (rig.editor->getLocalBounds());
        benchmark::ClobberMemory();
    }

    reportMilliseconds (state);
}
BENCHMARK (EditorFullRepaint)->Unit (benchmark::kMillisecond);

/** Everything, with the static layer drawn anew, as after a resize or during the power fade. */
static void EditorFullRepaintUncached (benchmark::State& state)
{
    EditorRig rig;

    for (auto _ : state)
    {
        rig.editor->getGui().dropCachedLayers();
        rig.paint (rig.editor->getLocalBounds());
        benchmark::ClobberMemory();
    }

    reportMilliseconds (state);
}
BENCHMARK (EditorFullRepaintUncached)->Unit (benchmark::kMillisecond);

/** One timer tick while playing: 33 ms of audio, the tick, then the areas it invalidates (the graph
    and the band meter). The audio is not timed.
*/
static void EditorTimerFrame (benchmark::State& state)
{
    EditorRig rig;
    auto& gui = rig.editor->getGui();
    const auto offset = gui.getPosition();
    const auto graphArea = gui.getGraph().getBounds() + offset;
    const auto meterArea = gui.getBandMeterArea().getSmallestIntegerContainer() + offset;

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.bench.run (3);
        state.ResumeTiming();

        gui.runTimerTick();
        rig.paint (graphArea);
        rig.paint (meterArea);
        benchmark::ClobberMemory();
    }

    reportMilliseconds (state);
}
BENCHMARK (EditorTimerFrame)->Unit (benchmark::kMillisecond);
