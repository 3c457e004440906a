/*
 * Maps preset names to XML files in a presets folder below the maker, product and version folders,
 * and reads, writes, renames and deletes those files. Each file operation finds its file through
 * findPresetFile. That tries the sanitised name exactly, then any listed file whose name matches
 * ignoring case. sanitisePresetName, built on makeFileNameStem, turns any name into a file-name
 * stem. isReservedDeviceName stops writes and renames to names Windows keeps for devices. An
 * unknown base folder makes every lookup give an invalid File and every file operation fail.
 */
#include "PresetLibrary.h"

#include "SafeXml.h"

#include <algorithm>

namespace
{
bool hasPresetExtension (const juce::File& file)
{
    // The extension is compared ignoring case, so "Lead.XML" counts as a preset.
    return file.getFileExtension().equalsIgnoreCase (".xml");
}

// What some file system refuses in a name: control characters, and the symbols Windows keeps for
// paths and wildcards (Linux and macOS refuse '/' and ':' among them).
bool isRefusedByFileSystems (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || juce::String ("/\\:*?\"<>|").containsChar (c);
}

// Blanks of every script look alike in a name, so each run of them becomes one plain blank.
bool isBlank (juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x0b || c == 0x0c || c == 0x85 || c == 0xa0
           || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f
           || c == 0x3000;
}

// Refused where Windows would refuse it: overwriting or deleting a read-only file.
bool isWritable (const juce::File& file)
{
    // A file that does not exist yet counts as writable.
    return ! file.exists() || file.hasWriteAccess();
}
} // namespace

PresetLibrary::PresetLibrary (const ProductInfo& info)
    : productInfo (info)
{
}

juce::File PresetLibrary::getVersionFolder (const ProductInfo& info, const juce::File& base)
{
    // An invalid base falls back to the user's application-data folder. If that is unknown too,
    // the result is an invalid File, which getPresetsFolder passes on.
    const auto root =
        base != juce::File() ? base : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    if (root == juce::File())
        return {};

    return root.getChildFile (info.makerFolderName)
        .getChildFile (info.productName)
        .getChildFile (info.getVersionFolderName());
}

juce::File PresetLibrary::getPresetsFolder() const
{
    const auto versionFolder = getVersionFolder();
    return versionFolder == juce::File() ? juce::File() : versionFolder.getChildFile ("Presets");
}

juce::File PresetLibrary::getPresetFile (const juce::String& name) const
{
    const auto folder = getPresetsFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile (sanitisePresetName (name) + ".xml");
}

juce::String PresetLibrary::makeFileNameStem (const juce::String& name)
{
    // bytes counts the UTF-8 size of what is kept, including each joining blank, against
    // maxNameBytes (236).
    juce::Array<juce::juce_wchar> kept;
    size_t bytes = 0;
    bool blankPending = false;

    for (const auto c : name)
    {
        if (isBlank (c))
        {
            // A blank is only remembered here. One blank is written before the next kept
            // character, so leading blanks vanish, runs collapse to one, and trailing blanks never
            // appear.
            blankPending = true;
            continue;
        }

        // A leading dot hides a file on Linux and macOS; Windows drops trailing dots and blanks.
        if (isRefusedByFileSystems (c) || (c == '.' && kept.isEmpty()))
            continue;

        const bool blankFirst = blankPending && ! kept.isEmpty();
        const auto needed = juce::CharPointer_UTF8::getBytesRequiredFor (c) + (blankFirst ? 1 : 0);

        // The name is cut before the first character that would not fit whole, never inside its
        // UTF-8 bytes. With 234 bytes kept, a pending blank plus a 3-byte character needs 4 bytes;
        // 238 is more than 236, so the loop stops there.
        if (bytes + needed > maxNameBytes)
            break;

        if (blankFirst)
            kept.add (' ');

        kept.add (c);
        bytes += needed;
        blankPending = false;
    }

    if (kept.isEmpty())
        return {};

    // Trailing dots go, together with any blank they leave at the end: "Mix ." becomes "Mix".
    return juce::String (juce::CharPointer_UTF32 (kept.getRawDataPointer()), (size_t) kept.size())
        .trimCharactersAtEnd (" .");
}

juce::String PresetLibrary::sanitisePresetName (const juce::String& name)
{
    const auto stem = makeFileNameStem (name);
    return stem.isEmpty() ? juce::String ("Preset") : stem;
}

bool PresetLibrary::isReservedDeviceName (const juce::String& name)
{
    // Windows keeps these for devices in any case, also with an extension after them ("nul.txt").
    const auto stem = sanitisePresetName (name).upToFirstOccurrenceOf (".", false, false).trimEnd();

    for (const auto* device : { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" })
        if (stem.equalsIgnoreCase (device))
            return true;

    // COM and LPT are reserved only when exactly one more character follows and it is in the
    // listed set. So "com1" and "LPT9" are refused, and "COM10", with five characters, passes.
    if (stem.length() == 4 && (stem.startsWithIgnoreCase ("COM") || stem.startsWithIgnoreCase ("LPT")))
        return juce::String::fromUTF8 ("0123456789\xc2\xb9\xc2\xb2\xc2\xb3").containsChar (stem.getLastCharacter());

    return false;
}

bool PresetLibrary::namesReferToSameFile (const juce::String& a, const juce::String& b)
{
    // Sanitising first makes "Lead?" and "lead" the same file, since both become stems that are
    // equal ignoring case.
    return sanitisePresetName (a).equalsIgnoreCase (sanitisePresetName (b));
}

juce::String PresetLibrary::getStoredName (const juce::String& name) const
{
    const auto existing = findPresetFile (name);
    // This gives the spelling on disk. "lead" finds "Lead.xml" and gives "Lead".
    return existing != juce::File() ? existing.getFileNameWithoutExtension() : sanitisePresetName (name);
}

juce::Array<juce::File> PresetLibrary::findPresetFiles() const
{
    const auto folder = getPresetsFolder();

    if (folder == juce::File() || ! folder.isDirectory())
        return {};

    // Filtered here rather than with a "*.xml" wildcard, which would match case-sensitively on
    // case-sensitive file systems.
    juce::Array<juce::File> files;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (hasPresetExtension (file))
            files.add (file);

    // The sort uses exact file names, so among files that differ only in case, findPresetFile
    // returns the first in this order.
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName().compare (b.getFileName()) < 0; });
    return files;
}

juce::File PresetLibrary::findPresetFile (const juce::String& name) const
{
    const auto exact = getPresetFile (name);

    if (exact == juce::File())
        return {};

    // An exact match wins over any variant in case.
    if (exact.existsAsFile())
        return exact;

    const auto wanted = exact.getFileName();

    for (const auto& file : findPresetFiles())
        if (file.getFileName().equalsIgnoreCase (wanted))
            return file;

    return {};
}

juce::StringArray PresetLibrary::listPresetNames() const
{
    juce::StringArray names;

    // addIfNotAlreadyThere compares case-sensitively here, so on a case-sensitive system both
    // "Lead" and "lead" are listed.
    for (const auto& file : findPresetFiles())
        names.addIfNotAlreadyThere (file.getFileNameWithoutExtension());

    // stable_sort keeps case variants in the file-name order that findPresetFiles gave them.
    std::stable_sort (names.begin(), names.end(),
                      [] (const juce::String& a, const juce::String& b) { return a.compareIgnoreCase (b) < 0; });
    return names;
}

bool PresetLibrary::readPresetFile (const juce::String& name, juce::ValueTree& treeOut) const
{
    const auto file = findPresetFile (name);

    if (file == juce::File())
        return false;

    const auto xml = SafeXml::parse (file);

    if (xml == nullptr)
        return false;

    treeOut = juce::ValueTree::fromXml (*xml);
    return true;
}

bool PresetLibrary::writePresetFile (const juce::String& name, const juce::ValueTree& tree) const
{
    const auto folder = getPresetsFolder();

    // Reserved names are refused before any folder is created.
    if (folder == juce::File() || isReservedDeviceName (name))
        return false;

    if (! folder.isDirectory())
        folder.createDirectory();

    const auto xml = tree.createXml();

    if (xml == nullptr)
        return false;

    // An existing file found ignoring case is overwritten in place, so saving "lead" over
    // "Lead.xml" does not add "lead.xml".
    const auto existing = findPresetFile (name);
    const auto target = existing != juce::File() ? existing : getPresetFile (name);

    // The folder is checked again because createDirectory may have failed. A folder with the
    // target's name also blocks the write.
    if (! folder.isDirectory() || target.isDirectory() || ! isWritable (target))
        return false;

    return xml->writeTo (target);
}

bool PresetLibrary::deletePresetFile (const juce::String& name) const
{
    const auto file = findPresetFile (name);

    if (file == juce::File() || ! file.existsAsFile() || ! isWritable (file))
        return false;

    return file.deleteFile();
}

bool PresetLibrary::renamePresetFile (const juce::String& oldName, const juce::String& newName) const
{
    const auto source = findPresetFile (oldName);

    if (source == juce::File() || ! source.existsAsFile() || newName.trim().isEmpty() || isReservedDeviceName (newName))
        return false;

    // An existing preset with the new name, in any case, blocks the rename.
    if (findPresetFile (newName) != juce::File())
        return false;

    const auto target = getPresetFile (newName);

    if (target.exists())
        return false; // a folder of that name

    return source.moveFileTo (target);
}
