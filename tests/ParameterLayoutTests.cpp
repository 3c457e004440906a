/*
 * Checks the parameter list a fresh processor gives a host: 3 global parameters, then 10 fields
 * for each of 10 bands, then 10 bypass switches, for 113 in all. Each test builds its own
 * processor through the fixture, so every value it reads is a default. The table in
 * ExpectedPlugin.h supplies each band field's suffix, display word, range, default and centre. The
 * free functions bandParameterId and skewForCentre are tested on their own at the end.
 */
#include "CorvaneAudioProcessor.h"
#include "ExpectedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace corvane;

namespace
{
class ParameterLayoutTest : public ::testing::Test
{
protected:
    // Google Test builds a new fixture for each test, so no test sees another's parameter changes.
    std::unique_ptr<CorvaneAudioProcessor> processor = std::make_unique<CorvaneAudioProcessor>();
    const juce::Array<juce::AudioProcessorParameter*>& params() const { return processor->getParameters(); }

    static juce::String idOf (juce::AudioProcessorParameter* p)
    {
        // Reads the host-facing identifier through the ID-bearing base class that the ranged, bool
        // and choice parameters share.
        return dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID;
    }
};
} // namespace

TEST_F (ParameterLayoutTest, HostSeesOneHundredAndThirteenUniqueParametersInOrder)
{
    ASSERT_EQ (params().size(), 113);
    EXPECT_EQ (idOf (params()[0]), "power");
    EXPECT_EQ (idOf (params()[1]), "mix");
    EXPECT_EQ (idOf (params()[2]), "output");
    EXPECT_EQ (idOf (params()[3]), "band1_active");
    // A band's field sits at 3 + band * 10 + field: band 1's last field is 3 + 9 = 12, and band 2
    // starts at 13.
    EXPECT_EQ (idOf (params()[12]), "band1_makeup");
    EXPECT_EQ (idOf (params()[13]), "band2_active");
    EXPECT_EQ (idOf (params()[102]), "band10_makeup");

    // The bypass switches came later: appended, so every older parameter keeps its index.
    EXPECT_EQ (idOf (params()[103]), "band1_bypass");
    EXPECT_EQ (idOf (params()[112]), "band10_bypass");

    std::set<juce::String> ids;

    for (auto* p : params())
        ids.insert (idOf (p));

    // A set keeps one copy of each identifier, so any duplicate would leave it smaller than 113.
    EXPECT_EQ (ids.size(), 113u);
}

TEST_F (ParameterLayoutTest, BandBypassSwitchesAreOffAndNamedByBand)
{
    for (int band = 0; band < numBands; ++band)
    {
        // The bypass switches follow all 100 band fields, so band 0's switch is at index 103 and
        // band 9's is at 112.
        auto* bypass = dynamic_cast<juce::AudioParameterBool*> (params()[103 + band]);
        ASSERT_NE (bypass, nullptr);
        // 100 is only the longest name the host accepts, which is long enough that no name is cut
        // short.
        EXPECT_EQ (bypass->getName (100), "Band " + juce::String (band + 1) + " Bypass");
        EXPECT_FALSE (bypass->get());
        EXPECT_TRUE (bypass->isAutomatable());
    }
}

TEST_F (ParameterLayoutTest, GlobalParameters)
{
    auto* power = dynamic_cast<juce::AudioParameterBool*> (params()[0]);
    ASSERT_NE (power, nullptr);
    EXPECT_EQ (power->getName (100), "Power");
    EXPECT_TRUE (power->get());

    auto* mix = dynamic_cast<juce::AudioParameterFloat*> (params()[1]);
    ASSERT_NE (mix, nullptr);
    EXPECT_EQ (mix->getName (100), "Mix");
    EXPECT_FLOAT_EQ (mix->range.start, 0.0f);
    EXPECT_FLOAT_EQ (mix->range.end, 100.0f);
    EXPECT_FLOAT_EQ (mix->range.interval, 0.01f);
    EXPECT_FLOAT_EQ (mix->range.skew, 1.0f);
    EXPECT_FLOAT_EQ (mix->get(), 100.0f);

    auto* output = dynamic_cast<juce::AudioParameterFloat*> (params()[2]);
    ASSERT_NE (output, nullptr);
    EXPECT_EQ (output->getName (100), "Output");
    EXPECT_FLOAT_EQ (output->range.start, -18.0f);
    EXPECT_FLOAT_EQ (output->range.end, 18.0f);
    EXPECT_FLOAT_EQ (output->get(), 0.0f);
    EXPECT_EQ (output->getLabel(), "");
    // The label is empty, so the text is just the value with two decimals.
    EXPECT_EQ (output->getCurrentValueAsText(), "0.00");
}

TEST_F (ParameterLayoutTest, EveryBandParameterMatchesItsTableRow)
{
    for (int band = 0; band < 10; ++band)
    {
        for (int field = 0; field < 10; ++field)
        {
            const auto& e = expected::bandFields[field];
            // For example, band index 2 and field 5 give 3 + 20 + 5 = 28.
            auto* p = params()[3 + band * 10 + field];
            const auto id = "band" + juce::String (band + 1) + "_" + e.suffix;
            SCOPED_TRACE (id.toStdString());

            EXPECT_EQ (idOf (p), id);
            EXPECT_EQ (p->getName (100), "Band " + juce::String (band + 1) + " " + e.word);
            EXPECT_EQ (p->getLabel(), "");
            EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->getVersionHint(), 1);

            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            ASSERT_NE (ranged, nullptr);
            const auto& range = ranged->getNormalisableRange();
            EXPECT_FLOAT_EQ (range.start, e.start);
            EXPECT_FLOAT_EQ (range.end, e.end);

            const float expectedDefault = band == 0 ? e.defaultBand1 : e.defaultOthers;
            // The default is stored normalised, so it is mapped back through the range before
            // being compared with the table's real value.
            EXPECT_NEAR (range.convertFrom0to1 (p->getDefaultValue()), expectedDefault, 1e-4f);
            // The processor's own raw reading must agree with the host-facing default.
            EXPECT_NEAR (processor->getRawBandValue (band, field), expectedDefault, 1e-4f);

            if (field == activeField)
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr);
            else if (field == sourceField || field == detectField)
                EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (p), nullptr);
            else
            {
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
                EXPECT_FLOAT_EQ (range.interval, 0.01f);

                // A NaN centre marks a linear row. Any other centre must land at the middle of the
                // normalised range.
                if (std::isnan (e.centre))
                    EXPECT_FLOAT_EQ (range.skew, 1.0f);
                else
                    EXPECT_NEAR (range.convertTo0to1 (e.centre), 0.5f, 1e-4f);
            }
        }
    }
}

TEST_F (ParameterLayoutTest, ChoiceParametersNameTheirChoices)
{
    auto* source = dynamic_cast<juce::AudioParameterChoice*> (params()[4]);
    auto* detect = dynamic_cast<juce::AudioParameterChoice*> (params()[5]);
    ASSERT_NE (source, nullptr);
    ASSERT_NE (detect, nullptr);
    EXPECT_EQ (source->choices, juce::StringArray ({ "Main", "Sidechain", "Both" }));
    EXPECT_EQ (detect->choices, juce::StringArray ({ "Band", "Full" }));
}

TEST_F (ParameterLayoutTest, FreshInstanceHasOnlyBandOneActive)
{
    EXPECT_TRUE (processor->isBandActive (0));

    for (int band = 1; band < 10; ++band)
        EXPECT_FALSE (processor->isBandActive (band));

    // Only band 1 is active, so the count is exactly 1.
    EXPECT_EQ (processor->getActiveBandCount(), 1);
}

struct IdCase
{
    int band, field;
    const char* expected;
};

class BandParameterIdTest : public ::testing::TestWithParam<IdCase>
{
};

TEST_P (BandParameterIdTest, BuildsTheIdentifier)
{
    EXPECT_EQ (bandParameterId (GetParam().band, GetParam().field), GetParam().expected);
}

// Out-of-range bands are clamped, so -1 gives band1 and 12 gives band10. A field outside 0 to 9 on
// either side gives the suffix unknown.
INSTANTIATE_TEST_SUITE_P (Cases, BandParameterIdTest,
                          ::testing::Values (IdCase { 0, 0, "band1_active" }, IdCase { 2, 5, "band3_threshold" },
                                             IdCase { 9, 9, "band10_makeup" }, IdCase { -1, 3, "band1_frequency" },
                                             IdCase { 12, 4, "band10_width" }, IdCase { 4, 10, "band5_unknown" },
                                             IdCase { 4, -1, "band5_unknown" }));

TEST (SkewForCentre, PutsTheCentreAtHalfway)
{
    // Each tuple holds a start, an end and a wanted centre. For example, 20 to 20000 with a centre
    // of 1000 needs a skew that maps 0.5 to 1000.
    for (const auto& [start, end, centre] : { std::tuple { 20.0f, 20000.0f, 1000.0f }, { 1.0f, 20.0f, 4.0f },
                                              { 0.1f, 250.0f, 15.0f }, { 5.0f, 2000.0f, 140.0f } })
    {
        juce::NormalisableRange<float> range { start, end };
        range.skew = skewForCentre (start, end, centre);
        // The tolerance scales with the centre, so it is 0.1 for 1000 and 0.0004 for 4.
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), centre, centre * 1e-4f);
    }
}
