/*
 * Tests the text edits that turn the LV2 bundle's Turtle files into what hosts read, working on a
 * cut-down dsp.ttl string. One parameterised test runs each edit alone and checks three things: it
 * succeeds or fails as its case expects, a failed edit leaves the text byte for byte as it was,
 * and a successful edit changes the text but changes nothing when run a second time. The other
 * tests then apply edits and check the exact text they leave, so a change to any edit's output
 * format must be matched here.
 */
#include "Lv2BundleEdits.h"

#include <gtest/gtest.h>

using namespace corvane::bundle;

namespace
{
// The shape of what JUCE's LV2 helper writes, cut down to what the edits touch.
const char* const dspTtl = "plug:band1_source\n"
                           "\ta lv2:Parameter ;\n"
                           "\trdfs:label \"Band 1 Source\" ;\n"
                           "\trdfs:range atom:Float ;\n"
                           "\tlv2:maximum 2\t ;\n"
                           "\tlv2:portProperty lv2:enumeration ;\n"
                           "\tlv2:scalePoint [\n"
                           "\t\trdfs:label \"Main\" ;\n"
                           "\t\trdf:value 0 ;\n"
                           "\t], [\n"
                           "\t\trdfs:label \"Sidechain\" ;\n"
                           "\t\trdf:value 0.5 ;\n"
                           "\t], [\n"
                           "\t\trdfs:label \"Both\" ;\n"
                           "\t\trdf:value 1 ;\n"
                           "\t] .\n"
                           "\n"
                           "plug:band1_active\n"
                           "\ta lv2:Parameter ;\n"
                           "\trdfs:label \"Band 1 Active\" ;\n"
                           "\trdfs:range atom:Float ;\n"
                           "\tlv2:maximum 1\t ;\n"
                           "\tlv2:portProperty lv2:enumeration , lv2:toggled ;\n"
                           "\tlv2:scalePoint [\n"
                           "\t\trdfs:label \"Off\" ;\n"
                           "\t\trdf:value 0 ;\n"
                           "\t] .\n"
                           "\n"
                           "plug:band1_ratio\n"
                           "\ta lv2:Parameter ;\n"
                           "\trdfs:label \"Band 1 Ratio\" ;\n"
                           "\trdfs:range atom:Float ;\n"
                           "\tlv2:maximum 20 .\n"
                           "\n"
                           "<https://example.invalid/p>\n"
                           "\ta lv2:Plugin ;\n"
                           "\tdoap:name \"P\" ;\n"
                           "\tdoap:maintainer [\n"
                           "\t\ta foaf:Person ;\n"
                           "\t\tfoaf:name \"Maker\" ;\n"
                           "\t\tfoaf:homepage <> ;\n"
                           "\t\tfoaf:mbox <> ;\n"
                           "\t] ;\n"
                           "\tlv2:port [\n"
                           "\t\ta lv2:InputPort , lv2:AudioPort ;\n"
                           "\t\tlv2:index 0 ;\n"
                           "\t\tlv2:symbol \"audio_in_1\" ;\n"
                           "\t\tpg:group plug:input_group_1 ;\n"
                           "\t] , [\n"
                           "\t\ta lv2:InputPort , lv2:AudioPort ;\n"
                           "\t\tlv2:index 1 ;\n"
                           "\t\tlv2:symbol \"audio_in_2\" ;\n"
                           "\t\tpg:group plug:input_group_2 ;\n"
                           "\t] , [\n"
                           "\t\ta lv2:OutputPort , lv2:AudioPort ;\n"
                           "\t\tlv2:index 2 ;\n"
                           "\t\tlv2:symbol \"audio_out_1\" ;\n"
                           "\t\tpg:group plug:output_group_1 ;\n"
                           "\t] ;\n"
                           "\topts:supportedOption\n"
                           "\t\tbufs:maxBlockLength .\n";

using Edit = std::function<juce::Result (juce::String&)>;

// One edit to run on dspTtl, and whether that text holds what the edit needs.
struct EditCase
{
    // Becomes the gtest name of the instance, so it must be unique and made only of letters,
    // digits and underscores.
    const char* name;
    Edit edit;
    bool succeeds;
};

// Each failing case names something dspTtl lacks. There is no audio_in_3, audio_in_1 belongs to
// input_group_1, audio_out_1 is an output, band9_source does not exist, and dspTtl holds no UI
// declaration.
const EditCase editCases[] = {
    { "SidechainPort", [] (juce::String& t) { return markSidechainPorts (t, { "audio_in_2" }, "input_group_2"); },
      true },
    { "MissingPort", [] (juce::String& t) { return markSidechainPorts (t, { "audio_in_3" }, "input_group_2"); },
      false },
    { "PortOfAnotherGroup", [] (juce::String& t) { return markSidechainPorts (t, { "audio_in_1" }, "input_group_2"); },
      false },
    { "OutputPort", [] (juce::String& t) { return markSidechainPorts (t, { "audio_out_1" }, "output_group_1"); },
      false },
    { "ClassAndMaker", [] (juce::String& t) { return declareCompressorClassAndMaker (t); }, true },
    { "ScalePoints",
      [] (juce::String& t) {
          // band1_source has three scale points (Main, Sidechain, Both), so three values replace
          // their values in order.
          return setScalePointValues (t, "band1_source", { 0, 1, 2 });
      },
      true },
    { "FewerChoicesThanScalePoints",
      [] (juce::String& t) {
          // Two values for three scale points: the counts must match exactly, or the edit fails.
          return setScalePointValues (t, "band1_source", { 0, 1 });
      },
      false },
    { "MoreChoicesThanScalePoints",
      [] (juce::String& t) {
          // One value too many fails the same way as one too few.
          return setScalePointValues (t, "band1_source", { 0, 1, 2, 3 });
      },
      false },
    { "ParameterKinds", [] (juce::String& t) { return declareParameterKinds (t); }, true },
    { "UiDeclarationInTheWrongFile", [] (juce::String& t) { return tidyUiDeclaration (t); }, false },
    { "UnknownParameter",
      [] (juce::String& t) {
          return setScalePointValues (t, "band9_source", { 0, 1, 2 });
      },
      false },
};

class Lv2BundleEdit : public ::testing::TestWithParam<EditCase>
{
};
} // namespace

// The same dspTtl goes into every case, so no case sees another's edits.
TEST_P (Lv2BundleEdit, FailsWhenTheTextItEditsIsNotThereAndCanBeRepeated)
{
    juce::String text (dspTtl);
    const auto result = GetParam().edit (text);
    // The error message is printed only when the assertion fails, which shows why an unexpected
    // failure happened.
    EXPECT_EQ (result.wasOk(), GetParam().succeeds) << result.getErrorMessage();

    if (! result.wasOk())
    {
        // A failing edit must leave its text untouched, so the checks stop here.
        EXPECT_EQ (text, juce::String (dspTtl)) << "a failed edit changed the file";
        return;
    }

    // A successful edit that changed nothing would mean it found nothing to do.
    EXPECT_NE (text, juce::String (dspTtl));
    auto again = text;
    // A second run on already edited text must still find its anchor and succeed, and it must add
    // nothing.
    EXPECT_TRUE (GetParam().edit (again).wasOk());
    EXPECT_EQ (again, text) << "a second run changed the file again";
}

INSTANTIATE_TEST_SUITE_P (Cases, Lv2BundleEdit, ::testing::ValuesIn (editCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// Applies three edits one after another and checks where each puts its text.
TEST (Lv2BundleEdits, PutEachDeclarationWhereHostsReadIt)
{
    juce::String text (dspTtl);
    ASSERT_TRUE (markSidechainPorts (text, { "audio_in_2" }, "input_group_2").wasOk());
    ASSERT_TRUE (declareCompressorClassAndMaker (text).wasOk());
    ASSERT_TRUE (setScalePointValues (text, "band1_source", { 0, 1, 2 }).wasOk());

    // The sidechain property goes straight after the port's symbol line, inside that port's block.
    EXPECT_TRUE (text.contains ("\t\tlv2:symbol \"audio_in_2\" ;\n\t\tlv2:portProperty lv2:isSideChain ;\n"));
    // The first and last matches are the same position, so isSideChain appears only once and no
    // other port gets it.
    EXPECT_EQ (text.indexOf ("isSideChain"), text.lastIndexOf ("isSideChain"));
    EXPECT_TRUE (text.contains ("\ta lv2:Plugin , lv2:CompressorPlugin , doap:Project ;\n"));
    // The maintainer block ends right after foaf:name, so the homepage and mbox lines with empty
    // IRIs are gone.
    EXPECT_TRUE (text.contains ("\t\tfoaf:name \"Maker\" ;\n\t] ;\n"));
    EXPECT_FALSE (text.contains ("<>"));
    // The scale point values are rewritten in order. Sidechain goes from 0.5 to 1, and Both from 1
    // to 2.
    EXPECT_TRUE (text.contains ("\"Sidechain\" ;\n\t\trdf:value 1 ;\n"));
    EXPECT_TRUE (text.contains ("\"Both\" ;\n\t\trdf:value 2 ;\n"));
}

TEST (Lv2BundleEdits, ReplaceTheProgramPresetAndNameEachFactoryPreset)
{
    const juce::String uri ("https://example.invalid/p");
    const juce::String manifest = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n\n"
                                  "<https://example.invalid/p>\n\ta lv2:Plugin ;\n\trdfs:seeAlso <dsp.ttl> .\n\n"
                                  "<https://example.invalid/p:preset1>\n\ta pset:Preset ;\n"
                                  "\tlv2:appliesTo <https://example.invalid/p> ;\n\trdfs:label \"\" ;\n"
                                  "\tstate:state [ <https://example.invalid/p:Program> \"0\"^^xsd:int ; ] .\n\n";
    // The names test the slug and the escaping. "Mix Glue + Low Control" becomes
    // preset-mix-glue-low-control, and the quotes in Say "Hi" must be escaped in the label.
    const std::vector<Lv2Preset> presets{ { "Mix Glue + Low Control", "1.a" }, { "Say \"Hi\"", "1.b" } };

    auto text = manifest;
    ASSERT_TRUE (replaceProgramPresets (text, uri, 1, presets, "presets.ttl").wasOk());
    // The program preset (preset1) and its empty label are both removed.
    EXPECT_FALSE (text.contains (":preset1>"));
    EXPECT_FALSE (text.contains ("rdfs:label \"\""));
    EXPECT_TRUE (text.contains ("<https://example.invalid/p:preset-mix-glue-low-control>\n\ta pset:Preset ;"));
    EXPECT_TRUE (text.contains ("rdfs:label \"Say \\\"Hi\\\"\" ;"));
    // The plugin's own declaration in the manifest must survive the replacement.
    EXPECT_TRUE (text.contains ("<https://example.invalid/p>\n\ta lv2:Plugin ;"));

    auto again = text;
    EXPECT_TRUE (replaceProgramPresets (again, uri, 1, presets, "presets.ttl").wasOk());
    EXPECT_EQ (again, text);

    // The manifest is cut off before the preset1 block, so there is no program preset to replace,
    // and the edit must refuse.
    auto withoutPrograms = manifest.upToFirstOccurrenceOf ("<https://example.invalid/p:preset1>", false, false);
    EXPECT_FALSE (replaceProgramPresets (withoutPrograms, uri, 1, presets, "presets.ttl").wasOk());

    const auto presetsTtl = writePresetsTtl (uri, uri + ":StateString", presets);
    // Each preset's state string is written under the given state URI.
    EXPECT_TRUE (presetsTtl.contains ("\t\t<https://example.invalid/p:StateString> \"1.a\"\n"));
}

// Each parameter's range follows its port properties. An enumeration becomes atom:Int, a toggled
// parameter becomes atom:Bool, and a parameter with neither stays atom:Float.
TEST (Lv2BundleEdits, TellEachParametersKindByItsRange)
{
    juce::String text (dspTtl);
    ASSERT_TRUE (declareParameterKinds (text).wasOk());

    // The enumeration port property is removed once its meaning is in the range.
    EXPECT_FALSE (text.contains ("lv2:portProperty lv2:enumeration"));
    EXPECT_TRUE (text.contains ("\"Band 1 Source\" ;\n\trdfs:range atom:Int ;\n"));
    EXPECT_TRUE (text.contains ("\"Band 1 Active\" ;\n\trdfs:range atom:Bool ;\n"));
    EXPECT_TRUE (text.contains ("\"Band 1 Ratio\" ;\n\trdfs:range atom:Float ;\n"));
    EXPECT_TRUE (text.contains ("\"Both\" ;\n\t\trdf:value 1 ;\n")) << "scale points stay";

    // A port property it does not know would leave the parameter undeclared: the build stops.
    auto unknown = juce::String (dspTtl).replace ("lv2:enumeration ;", "lv2:integer ;");
    // The replacement gives band1_source an unknown property, so the whole edit fails rather than
    // leave that parameter's kind unset.
    EXPECT_FALSE (declareParameterKinds (unknown).wasOk());
}

TEST (Lv2BundleEdits, ListTheUisFeaturesAndExtensionDataApart)
{
    // As JUCE's helper writes ui.ttl.
    const juce::String uiTtl = "<https://example.invalid/p:UI>\n"
                               "\tlv2:extensionData\n"
                               "\t\tui:idleInterface ,\n"
                               "\t\topts:interface ,\n"
                               "\t\tui:noUserResize ,\n"
                               "\t\tui:resize ;\n"
                               "\n"
                               "\tlv2:optionalFeature\n"
                               "\t\tui:resize ,\n"
                               "\t\topts:interface ,\n"
                               "\t\topts:options ;\n";
    // As the helper writes it, opts:interface sits in both lists, and noUserResize sits beside
    // ui:resize.
    auto text = uiTtl;
    ASSERT_TRUE (tidyUiDeclaration (text).wasOk());

    // noUserResize is dropped and ui:resize is kept.
    EXPECT_FALSE (text.contains ("noUserResize"));
    // opts:interface is kept once, in lv2:extensionData, which comes before lv2:optionalFeature.
    EXPECT_EQ (text.indexOf ("opts:interface"), text.lastIndexOf ("opts:interface"));
    EXPECT_LT (text.indexOf ("opts:interface"), text.indexOf ("lv2:optionalFeature"));
    // Only real features stay in the optional feature list: ui:resize and opts:options.
    EXPECT_TRUE (text.contains ("\tlv2:optionalFeature\n\t\tui:resize ,\n\t\topts:options ;\n"));

    auto again = text;
    // Re-running on tidied text must succeed and leave it unchanged, like the other edits.
    EXPECT_TRUE (tidyUiDeclaration (again).wasOk());
    EXPECT_EQ (again, text);
}
