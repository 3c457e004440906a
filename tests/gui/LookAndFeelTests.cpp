#include "BrandLogoSimple.h"
#include "GuiFonts.h"
#include "GuiTestRig.h"

using namespace GuiGestures;
using K = CorvaneGUI;

TEST (GuiFonts, OneFamilyInThreeDistinctWeights)
{
    const juce::String text ("THRESHOLD -24.0 dB");
    const auto regular = GuiFonts::regular (20.0f), semiBold = GuiFonts::semiBold (20.0f),
               bold = GuiFonts::bold (20.0f);

    // Installed by scripts/install-deps.sh; the default sans-serif stands in elsewhere.
    EXPECT_EQ (bold.getTypefaceName(), GuiFonts::preferredFamily);
    EXPECT_EQ (semiBold.getTypefaceName(), GuiFonts::preferredFamily);
    EXPECT_LT (regular.getStringWidthFloat (text), semiBold.getStringWidthFloat (text));
    EXPECT_LT (semiBold.getStringWidthFloat (text), bold.getStringWidthFloat (text));
    EXPECT_FLOAT_EQ (bold.getHeight(), 20.0f);
}

namespace
{
/** The colour at the top of a knob's value arc, where a full arc passes straight above the centre. */
juce::Colour arcTop (juce::Slider& knob)
{
    const auto image = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
    const float w = (float) knob.getWidth(), h = (float) knob.getHeight();
    const float D = 0.72f * juce::jmin (w, h);
    const float cy = (h - D) / 2.0f + 0.015f * h + D / 2.0f;
    return image.getPixelAt (juce::roundToInt (w / 2.0f), juce::roundToInt (cy - 0.395f * D));
}

bool isArcBlue (juce::Colour c)
{
    return c.getBlue() > c.getRed() + 60;
}
} // namespace

TEST_F (GuiTest, TheValueArcFadesWithThePowerWhileTheTrackStays)
{
    auto& mix = knob (K::mixKnob); // at 100 %: the arc runs over the top
    ASSERT_GT (mix.getWidth(), 20);
    EXPECT_TRUE (isArcBlue (arcTop (mix)));

    click (button (K::powerButton));

    for (int tick = 0; tick < 8; ++tick)
        gui().runTimerTick();

    const auto track = arcTop (mix);
    EXPECT_FALSE (isArcBlue (track));
    EXPECT_GT (track.getBrightness(), 0.15f); // the track is drawn there instead
}

TEST_F (GuiTest, TheWholeEditorPaintsAtEveryDisplaySize)
{
    for (auto [w, h] : { std::pair{ 612, 364 }, std::pair{ 1223, 728 }, std::pair{ 1747, 1040 } })
    {
        editor->setSize (w, h);
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        ASSERT_EQ (image.getWidth(), w);

        // The title is drawn in its light colour somewhere in its rectangle.
        const auto title = gui().getLayout().title.getSmallestIntegerContainer() + gui().getPosition();
        bool titleFound = false;

        for (int y = title.getY(); y < title.getBottom() && ! titleFound; ++y)
            for (int x = title.getX(); x < title.getX() + title.getWidth() / 3 && ! titleFound; ++x)
                titleFound = image.getPixelAt (x, y).getBrightness() > 0.85f;

        EXPECT_TRUE (titleFound) << w << " x " << h;

        // The background layer is made anew for each size: the bottom section's panel reaches
        // its bottom-right corner (a layer kept from a smaller size would leave it dark there).
        const auto bottom = gui().getLayout().bottomSection.getSmallestIntegerContainer() + gui().getPosition();
        const auto panel =
            image.getPixelAt (bottom.getRight() - bottom.getWidth() / 20, bottom.getBottom() - bottom.getHeight() / 10);
        EXPECT_GT (panel.getBrightness(), juce::Colour (0xff0a0c10).getBrightness() + 0.03f) << w << " x " << h;
    }
}

// The desktop's menu shows the same emblem as the editor: the icon file is the emblem's drawing.
TEST (Emblem, TheDesktopIconIsTheEditorsEmblem)
{
    const auto icon = juce::File (CORVANE_DESKTOP_ICON).loadFileAsString().trim();
    EXPECT_EQ (icon, juce::String (BrandLogoSimple::getSvgText()).trim());
    const auto xml = juce::parseXML (icon);
    ASSERT_NE (xml, nullptr);
    EXPECT_NE (juce::Drawable::createFromSVG (*xml), nullptr);
}
