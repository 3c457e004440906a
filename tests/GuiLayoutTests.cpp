/*
 * Checks that GuiLayout::compute turns a GUI width and height into the rectangle of each part of
 * the editor. It first compares positions against hand-worked values at two sizes. It then checks
 * containment and left-to-right and top-to-bottom order at three sizes, and checks that sizes stay
 * non-negative for tiny or zero GUIs. GuiLayout::toPixels and GuiLayout::guiScale are checked
 * against worked numbers as well. Each case calls compute afresh, so no state is shared between
 * cases.
 */
#include "GuiLayout.h"

#include <gtest/gtest.h>

namespace
{
// One expected rectangle: the GUI size passed to compute, which member of Rectangles to read, and
// its x, y, width and height; name only labels a failure.
struct RectCase
{
    const char* name;
    float width, height;
    // A pointer to a data member of GuiLayout::Rectangles, so that one parameterised test can read
    // any of its rectangles; the test body applies it with .* to the result of compute.
    juce::Rectangle<float> GuiLayout::Rectangles::*member;
    float x, y, w, h;
};

class GuiLayoutRectangles : public ::testing::TestWithParam<RectCase>
{
};

using R = GuiLayout::Rectangles;
} // namespace

// Expected values worked out by hand from the proportions, at the design size and at the GUI size
// of a 1223 x 728 editor (its menu bar takes 66 pixels).
TEST_P (GuiLayoutRectangles, FollowTheProportions)
{
    const auto c = GetParam();
    const auto r = GuiLayout::compute (c.width, c.height).*(c.member);
    // A tolerance of 0.01 absorbs float rounding in the proportions, since the expected values
    // carry three decimals.
    EXPECT_NEAR (r.getX(), c.x, 0.01f) << c.name;
    EXPECT_NEAR (r.getY(), c.y, 0.01f) << c.name;
    EXPECT_NEAR (r.getWidth(), c.w, 0.01f) << c.name;
    EXPECT_NEAR (r.getHeight(), c.h, 0.01f) << c.name;
}

// The expected content rectangle is centred with equal margins on each side: 1040 − 2 × 29.12 =
// 981.76 and 620 − 2 × 27.04 = 565.92, and at 1223 × 662, 1223 − 2 × 34.244 = 1154.512. At each
// size, emblem and power share a y and a square side.
INSTANTIATE_TEST_SUITE_P (
    TwoSizes, GuiLayoutRectangles,
    ::testing::Values (
        RectCase{ "content", 1040, 620, &R::content, 29.120f, 27.040f, 981.760f, 565.920f },
        RectCase{ "graph", 1040, 620, &R::graph, 35.360f, 89.122f, 700.794f, 315.851f },
        RectCase{ "band meter", 1040, 620, &R::bandMeter, 761.114f, 91.562f, 100.534f, 310.971f },
        RectCase{ "emblem", 1040, 620, &R::emblem, 30.451f, 29.728f, 48.386f, 48.386f },
        RectCase{ "delete", 1040, 620, &R::deleteButton, 662.307f, 37.255f, 76.343f, 33.333f },
        RectCase{ "power", 1040, 620, &R::powerButton, 908.637f, 29.728f, 48.386f, 48.386f },
        RectCase{ "detector column", 1040, 620, &R::detectorColumn, 43.680f, 428.214f, 247.686f, 156.066f },
        RectCase{ "content", 1223, 662, &R::content, 34.244f, 31.798f, 1154.512f, 598.404f },
        RectCase{ "graph", 1223, 662, &R::graph, 41.582f, 98.430f, 824.106f, 331.352f },
        RectCase{ "band meter", 1223, 662, &R::bandMeter, 895.040f, 100.360f, 118.224f, 327.492f },
        RectCase{ "emblem", 1223, 662, &R::emblem, 35.809f, 34.640f, 51.164f, 51.164f },
        RectCase{ "delete", 1223, 662, &R::deleteButton, 787.899f, 42.599f, 80.725f, 35.246f },
        RectCase{ "power", 1223, 662, &R::powerButton, 1071.391f, 34.640f, 51.164f, 51.164f },
        RectCase{ "detector column", 1223, 662, &R::detectorColumn, 51.366f, 456.173f, 291.270f, 164.761f }));

// bandKnobs[0] is the leftmost knob cell; at the larger size only its x and width are checked.
TEST (GuiLayout, FirstBandKnobCell)
{
    const auto design = GuiLayout::compute (1040.0f, 620.0f).bandKnobs[0].cell;
    EXPECT_NEAR (design.getX(), 300.518f, 0.01f);
    EXPECT_NEAR (design.getY(), 428.630f, 0.01f);
    EXPECT_NEAR (design.getWidth(), 97.855f, 0.01f);
    EXPECT_NEAR (design.getHeight(), 155.234f, 0.01f);

    const auto larger = GuiLayout::compute (1223.0f, 662.0f).bandKnobs[0].cell;
    EXPECT_NEAR (larger.getX(), 353.398f, 0.01f);
    EXPECT_NEAR (larger.getWidth(), 115.074f, 0.01f);
}

TEST (GuiLayout, AtTheDesignSizeTheEmblemIsA48PixelSquare)
{
    // toPixels gives an integer rectangle, and 48.386 by 48.386 must come out as exactly 48 by 48.
    const auto pixels = GuiLayout::toPixels (GuiLayout::compute (1040.0f, 620.0f).emblem);
    EXPECT_EQ (pixels.getWidth(), 48);
    EXPECT_EQ (pixels.getHeight(), 48);
}

TEST (GuiLayout, PartsStayInsideTheirSectionsAndDoNotOverlap)
{
    // Half the design size, the design size and a larger size; these checks are about containment
    // and order, so they must hold at every size.
    for (auto [w, h] : { std::pair{ 520.0f, 278.0f }, std::pair{ 1040.0f, 620.0f }, std::pair{ 1747.0f, 946.0f } })
    {
        const auto L = GuiLayout::compute (w, h);
        EXPECT_TRUE (L.graphSection.contains (L.graph));
        EXPECT_TRUE (L.rightSection.contains (L.bandMeter));
        EXPECT_TRUE (L.rightSection.contains (L.mix.cell));
        EXPECT_TRUE (L.rightSection.contains (L.output.cell));
        EXPECT_FALSE (L.mix.cell.intersects (L.output.cell));
        EXPECT_FALSE (L.bandMeter.intersects (L.mix.cell));
        EXPECT_FALSE (L.addButton.intersects (L.deleteButton));
        EXPECT_LE (L.title.getRight(), L.addButton.getX());

        // Each knob cell lies in the bottom section, with caption, knob and label stacked top to
        // bottom inside it, and each cell starts at or after the right edge of the one before.
        for (size_t i = 0; i < L.bandKnobs.size(); ++i)
        {
            const auto& k = L.bandKnobs[i];
            EXPECT_TRUE (L.bottomSection.contains (k.cell));
            EXPECT_TRUE (k.cell.contains (k.caption) && k.cell.contains (k.knob) && k.cell.contains (k.label));
            EXPECT_LE (k.caption.getBottom(), k.knob.getY());
            EXPECT_LE (k.knob.getBottom(), k.label.getY());

            if (i > 0)
                EXPECT_LE (L.bandKnobs[i - 1].cell.getRight(), k.cell.getX());
        }

        // Source buttons, detect buttons and hear buttons each form a column whose buttons do not
        // overlap vertically.
        for (size_t i = 1; i < L.sourceButtons.size(); ++i)
            EXPECT_LE (L.sourceButtons[i - 1].getBottom(), L.sourceButtons[i].getY());

        EXPECT_LE (L.detectButtons[0].getBottom(), L.detectButtons[1].getY());
        EXPECT_TRUE (L.detectorColumn.contains (L.sourceButtons[2]));
        EXPECT_TRUE (L.detectorColumn.contains (L.detectButtons[1]));

        // The three columns side by side, each under its caption, none over another.
        for (size_t i = 1; i < L.hearButtons.size(); ++i)
            EXPECT_LE (L.hearButtons[i - 1].getBottom(), L.hearButtons[i].getY());

        EXPECT_TRUE (L.detectorColumn.contains (L.hearButtons[2]));
        EXPECT_LE (L.sourceButtons[0].getRight(), L.detectButtons[0].getX());
        EXPECT_LE (L.detectButtons[0].getRight(), L.hearButtons[0].getX());
        EXPECT_LE (L.hearCaption.getBottom(), L.hearButtons[0].getY());
        // The whole detector column ends before the first knob cell begins.
        EXPECT_LE (L.detectorColumn.getRight(), L.bandKnobs[0].cell.getX());
    }
}

TEST (GuiLayout, NothingIsNegativeForATinyOrEmptyGui)
{
    // A zero size, a short wide strip and a narrow tall strip, where gaps could exceed the space;
    // each sampled rectangle must still have a width and height of zero or more.
    for (auto [w, h] : { std::pair{ 0.0f, 0.0f }, std::pair{ 10.0f, 3.0f }, std::pair{ 3.0f, 400.0f } })
    {
        const auto L = GuiLayout::compute (w, h);

        for (auto r : { L.content, L.header, L.graph, L.bandMeter, L.title, L.detectorColumn, L.bandKnobs[6].knob,
                        L.mix.label, L.sourceButtons[0], L.hearButtons[2] })
        {
            EXPECT_GE (r.getWidth(), 0.0f);
            EXPECT_GE (r.getHeight(), 0.0f);
        }
    }
}

TEST (GuiLayout, GuiScale)
{
    // guiScale is the smaller of width / 1040 and height / 620, floored at 0.1: 2080 × 620 gives
    // min(2, 1) = 1, 520 × 1240 gives min(0.5, 2) = 0.5, and 20 × 10 gives about 0.016, which is
    // raised to 0.1. A width of 0.5 or a height of 0 gives 1.
    EXPECT_FLOAT_EQ (GuiLayout::guiScale (1040.0f, 620.0f), 1.0f);
    EXPECT_FLOAT_EQ (GuiLayout::guiScale (2080.0f, 620.0f), 1.0f); // the smaller ratio wins
    EXPECT_FLOAT_EQ (GuiLayout::guiScale (520.0f, 1240.0f), 0.5f);
    EXPECT_FLOAT_EQ (GuiLayout::guiScale (0.5f, 620.0f), 1.0f); // no size yet
    EXPECT_FLOAT_EQ (GuiLayout::guiScale (1040.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ (GuiLayout::guiScale (20.0f, 10.0f), 0.1f); // never below 0.1
}
