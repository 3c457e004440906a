/*
 * Edits the Turtle text of an LV2 bundle's dsp.ttl, ui.ttl and manifest.ttl by matching exact
 * tab-indented lines, and writes a separate presets file. Each edit function changes its string
 * argument only when it returns ok; on any failure it leaves the argument as it was and returns a
 * message. Most edits notice work already done and skip it, so running a step twice still
 * succeeds. presetUri gives the subject name for both the manifest entries and the presets file,
 * so the two always name each preset the same way.
 */
#include "Lv2BundleEdits.h"

namespace corvane::bundle
{
namespace
{
juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

juce::String plainNumber (float value)
{
    // Whole values print without a decimal part: 2.0f gives "2" and 0.5f gives "0.5".
    return value == std::round (value) ? juce::String ((int) value) : juce::String (value);
}

/** The text range [start, end) of one "[ ... ]" port description around position. */
juce::Range<int> portAround (const juce::String& ttl, int position)
{
    // Searches backwards for the opening bracket line and forwards for the closing tab-bracket;
    // the end excludes "\t]", and the range is empty when either is missing.
    const auto start = ttl.substring (0, position).lastIndexOf ("[\n");
    const auto end = ttl.indexOf (position, "\t]");
    return start < 0 || end < 0 ? juce::Range<int>() : juce::Range<int> (start, end);
}

/** The text range of the statement about subject, up to and including its closing " .". */
juce::Range<int> statementOf (const juce::String& ttl, const juce::String& subjectLine)
{
    // Only the first occurrence of the subject line is used.
    const auto start = ttl.indexOf (subjectLine);

    if (start < 0)
        return {};

    const auto end = ttl.indexOf (start, " .\n");
    // Adding 3 takes in " .\n", so removing the range also removes the statement's terminator.
    return end < 0 ? juce::Range<int>() : juce::Range<int> (start, end + 3);
}
} // namespace

juce::Result markSidechainPorts (juce::String& dspTtlToEdit, const juce::StringArray& portSymbols,
                                 const juce::String& groupSymbol)
{
    auto dspTtl = dspTtlToEdit; // left as it was when an edit fails

    if (portSymbols.isEmpty())
        return juce::Result::fail ("no sidechain ports to mark");

    for (const auto& symbol : portSymbols)
    {
        // Only this exact layout counts as a declaration: two tabs, the quoted symbol, then " ;"
        // and a newline.
        const auto symbolLine = "\t\tlv2:symbol " + quoted (symbol) + " ;\n";
        const auto position = dspTtl.indexOf (symbolLine);

        if (position < 0)
            return juce::Result::fail ("dsp.ttl declares no port " + symbol);

        const auto port = portAround (dspTtl, position);
        const auto text = dspTtl.substring (port.getStart(), port.getEnd());

        // The port must be an audio input that belongs to the named group; an empty range also
        // fails here.
        if (port.isEmpty() || ! text.contains ("lv2:InputPort") || ! text.contains ("lv2:AudioPort")
            || ! text.contains ("pg:group plug:" + groupSymbol + " ;"))
            return juce::Result::fail ("dsp.ttl: port " + symbol + " is not an audio input of " + groupSymbol);

        // A port already marked is skipped, so a rerun adds no second isSideChain property.
        if (text.contains ("lv2:isSideChain"))
            continue;

        // The property goes directly after the symbol line, which lies inside the port's brackets.
        const auto insertAt = position + symbolLine.length();
        dspTtl = dspTtl.replaceSection (insertAt, 0, "\t\tlv2:portProperty lv2:isSideChain ;\n");
    }

    dspTtlToEdit = dspTtl;
    return juce::Result::ok();
}

juce::Result declareCompressorClassAndMaker (juce::String& dspTtlToEdit)
{
    auto dspTtl = dspTtlToEdit; // left as it was when an edit fails
    const juce::String plainClass = "\ta lv2:Plugin ;\n\tdoap:name ";
    // A doap:Project too: its maker and release are said with doap terms, which apply to projects.
    const juce::String compressorClass = "\ta lv2:Plugin , lv2:CompressorPlugin , doap:Project ;\n\tdoap:name ";

    // A declaration that already has the compressor class is left alone; otherwise the plain class
    // line must exist to be replaced.
    if (! dspTtl.contains (compressorClass))
    {
        if (! dspTtl.contains (plainClass))
            return juce::Result::fail ("dsp.ttl: the plug-in's class declaration was not found");

        dspTtl = dspTtl.replace (plainClass, compressorClass);
    }

    const auto maintainer = dspTtl.indexOf ("\tdoap:maintainer [\n");
    // The closing "\t] ;" is searched for only after the maintainer's opening line.
    const auto maintainerEnd = maintainer < 0 ? -1 : dspTtl.indexOf (maintainer, "\t] ;\n");

    if (maintainerEnd < 0)
        return juce::Result::fail ("dsp.ttl: the maker's doap:maintainer entry was not found");

    auto entry = dspTtl.substring (maintainer, maintainerEnd);

    if (! entry.contains ("foaf:name \""))
        return juce::Result::fail ("dsp.ttl: the maker's entry has no name");

    // Empty homepage and mbox lines are dropped; any other empty address left in the entry stops
    // the step.
    entry = entry.replace ("\t\tfoaf:homepage <> ;\n", "").replace ("\t\tfoaf:mbox <> ;\n", "");

    if (entry.contains ("<>"))
        return juce::Result::fail ("dsp.ttl: the maker's entry has an empty address this step does not know");

    // dspTtl already holds the class change, so both edits are written back together.
    dspTtlToEdit = dspTtl.replaceSection (maintainer, maintainerEnd - maintainer, entry);
    return juce::Result::ok();
}

juce::Result setScalePointValues (juce::String& dspTtl, const juce::String& parameterId,
                                  const std::vector<float>& values)
{
    // The subject line must be followed directly by the parameter type line, or the parameter
    // counts as undeclared.
    const auto statement = statementOf (dspTtl, "plug:" + parameterId + "\n\ta lv2:Parameter ;\n");

    if (statement.isEmpty())
        return juce::Result::fail ("dsp.ttl declares no parameter " + parameterId);

    auto text = dspTtl.substring (statement.getStart(), statement.getEnd());
    const juce::String key = "rdf:value ";
    int position = 0;

    for (const auto value : values)
    {
        // Values replace the rdf:value entries in order; with values {0, 1}, "rdf:value 0.0 ;"
        // becomes "rdf:value 0 ;" and the search resumes after the new text.
        position = text.indexOf (position, key);

        if (position < 0)
            return juce::Result::fail ("dsp.ttl: parameter " + parameterId + " has fewer scale points than choices");

        const auto valueStart = position + key.length();
        const auto valueEnd = text.indexOf (valueStart, " ;");

        if (valueEnd < 0)
            return juce::Result::fail ("dsp.ttl: unreadable scale point of parameter " + parameterId);

        const auto replacement = plainNumber (value);
        text = text.replaceSection (valueStart, valueEnd - valueStart, replacement);
        position = valueStart + replacement.length();
    }

    // A scale point left after the last value is a count mismatch; with no values, any scale point
    // fails.
    if (text.indexOf (position, key) >= 0)
        return juce::Result::fail ("dsp.ttl: parameter " + parameterId + " has more scale points than choices");

    // Nothing was changed before this point, so failures above leave dspTtl untouched without
    // needing a copy.
    dspTtl = dspTtl.replaceSection (statement.getStart(), statement.getLength(), text);
    return juce::Result::ok();
}

juce::Result declareParameterKinds (juce::String& dspTtlToEdit)
{
    auto dspTtl = dspTtlToEdit; // left as it was when an edit fails
    const juce::String parameterLine = "\ta lv2:Parameter ;\n";
    const juce::String floatRange = "\trdfs:range atom:Float ;\n";

    // A parameter's kind is told by its range (and scale points), not by port properties.
    const std::pair<juce::String, juce::String> kinds[]{
        { "\tlv2:portProperty lv2:enumeration , lv2:toggled ;\n", "\trdfs:range atom:Bool ;\n" },
        { "\tlv2:portProperty lv2:enumeration ;\n", "\trdfs:range atom:Int ;\n" },
    };

    int parameters = 0;

    // The replaced text still starts with the parameter line, so searching from position + 1 finds
    // the next parameter.
    for (auto position = dspTtl.indexOf (parameterLine); position >= 0;
         position = dspTtl.indexOf (position + 1, parameterLine))
    {
        ++parameters;
        // end is the statement's " .\n", which stays outside text.
        const auto end = dspTtl.indexOf (position, " .\n");

        if (end < 0)
            return juce::Result::fail ("dsp.ttl: a parameter's description does not end");

        auto text = dspTtl.substring (position, end);

        // A toggled enumeration switches its Float range to atom:Bool, a plain enumeration to
        // atom:Int; once one entry has replaced the Float range, a second match in the same
        // parameter fails.
        for (const auto& [property, range] : kinds)
        {
            if (! text.contains (property))
                continue;

            if (! text.contains (floatRange))
                return juce::Result::fail ("dsp.ttl: a switch or list parameter has no range to replace");

            text = text.replace (property, {}).replace (floatRange, range);
        }

        // Any port property left over is one this mapping does not cover.
        if (text.contains ("lv2:portProperty"))
            return juce::Result::fail ("dsp.ttl: a parameter has a port property this step does not know");

        dspTtl = dspTtl.replaceSection (position, end - position, text);
    }

    if (parameters == 0)
        return juce::Result::fail ("dsp.ttl declares no parameters");

    dspTtlToEdit = dspTtl;
    return juce::Result::ok();
}

juce::Result tidyUiDeclaration (juce::String& uiTtlToEdit)
{
    auto uiTtl = uiTtlToEdit; // left as it was when an edit fails

    // ui:noUserResize is a feature (and the editor can be resized), opts:interface is extension data.
    const std::pair<juce::String, juce::String> edits[]{
        { "\t\tui:noUserResize ,\n\t\tui:resize ;\n", "\t\tui:resize ;\n" },
        { "\tlv2:optionalFeature\n\t\tui:resize ,\n\t\topts:interface ,\n",
          "\tlv2:optionalFeature\n\t\tui:resize ,\n" },
    };

    for (const auto& [before, after] : edits)
    {
        // The after text is a substring of the before text, so an edit counts as done only when
        // after is present and before is absent.
        if (uiTtl.contains (after) && ! uiTtl.contains (before))
            continue;

        if (! uiTtl.contains (before))
            return juce::Result::fail ("ui.ttl: the UI's extension data and features were not found as expected");

        uiTtl = uiTtl.replace (before, after);
    }

    uiTtlToEdit = uiTtl;
    return juce::Result::ok();
}

juce::String presetUri (const juce::String& pluginUri, const juce::String& presetName)
{
    juce::String slug;
    bool gap = false;

    // Lowercase ASCII letters and digits are kept and each run of other characters becomes one
    // hyphen, never leading or trailing: "Vocal Bus (Gentle)" gives "vocal-bus-gentle".
    for (const auto c : presetName.toLowerCase())
    {
        if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
        {
            if (gap && slug.isNotEmpty())
                slug << '-';

            slug << juce::String::charToString (c);
            gap = false;
        }
        else
        {
            gap = true;
        }
    }

    return pluginUri + ":preset-" + slug;
}

juce::Result replaceProgramPresets (juce::String& manifestToEdit, const juce::String& pluginUri, int numPrograms,
                                    const std::vector<Lv2Preset>& presets, const juce::String& presetsFileName)
{
    auto manifestTtl = manifestToEdit; // left as it was when an edit fails
    bool removed = false;

    for (int program = 1; program <= numPrograms; ++program)
    {
        // Program presets are the subjects pluginUri:preset1 up to presetN; a missing number is
        // skipped.
        const auto statement = statementOf (manifestTtl, "<" + pluginUri + ":preset" + juce::String (program) + ">\n");

        if (statement.isEmpty())
            continue;

        const auto text = manifestTtl.substring (statement.getStart(), statement.getEnd());

        // The statement must describe a program preset before it is removed.
        if (! text.contains ("pset:Preset") || ! text.contains (":Program>"))
            return juce::Result::fail ("manifest.ttl: preset " + juce::String (program) + " is not a program preset");

        // The statement and the blank line after it.
        const auto end =
            manifestTtl.substring (statement.getEnd()).startsWith ("\n") ? statement.getEnd() + 1 : statement.getEnd();
        manifestTtl = manifestTtl.replaceSection (statement.getStart(), end - statement.getStart(), {});
        removed = true;
    }

    // Only the first preset is checked; if its URI is already listed, the new entries are taken as
    // written before.
    const auto alreadyListed =
        ! presets.empty() && manifestTtl.contains ("<" + presetUri (pluginUri, presets.front().name) + ">");

    if (alreadyListed)
    {
        manifestToEdit = manifestTtl;
        return juce::Result::ok();
    }

    // With programs expected but none removed, the manifest does not have the expected layout.
    if (! removed && numPrograms > 0)
        return juce::Result::fail ("manifest.ttl: the program presets were not found");

    if (! manifestTtl.contains ("@prefix pset:") || ! manifestTtl.contains ("@prefix rdfs:"))
        return juce::Result::fail ("manifest.ttl: the pset: or rdfs: prefix is not declared");

    juce::String entries;

    for (const auto& preset : presets)
        entries << "<" << presetUri (pluginUri, preset.name) << ">\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                << "\trdfs:label " << quoted (preset.name) << " ;\n"
                << "\trdfs:seeAlso <" << presetsFileName << "> .\n\n";

    // Trailing whitespace is trimmed so exactly one blank line separates the old text from the new
    // entries.
    manifestToEdit = manifestTtl.trimEnd() + "\n\n" + entries;
    return juce::Result::ok();
}

juce::String writePresetsTtl (const juce::String& pluginUri, const juce::String& stateKeyUri,
                              const std::vector<Lv2Preset>& presets)
{
    juce::String ttl;
    // The prefixes cover every prefixed term written below.
    ttl << "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
           "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
           "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";

    // The property the presets' states use, declared where they use it.
    ttl << "<" << stateKeyUri << ">\n"
        << "\ta rdf:Property ;\n"
        << "\trdfs:label \"plug-in state\" ;\n"
        << "\trdfs:range atom:String .\n\n";

    // Each preset stores its whole state as one quoted string under the state key, under the same
    // URI the manifest lists.
    for (const auto& preset : presets)
        ttl << "<" << presetUri (pluginUri, preset.name) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
            << "\trdfs:label " << quoted (preset.name) << " ;\n"
            << "\tstate:state [\n"
            << "\t\t<" << stateKeyUri << "> " << quoted (preset.stateString) << "\n"
            << "\t] .\n\n";

    return ttl;
}
} // namespace corvane::bundle
