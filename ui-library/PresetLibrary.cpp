#include "PresetLibrary.h"

#include "SafeXml.h"

#include <algorithm>

namespace
{
bool hasPresetExtension (const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (".xml");
}

// Refused where Windows would refuse it: overwriting or deleting a read-only file.
bool isWritable (const juce::File& file)
{
    return ! file.exists() || file.hasWriteAccess();
}
} // namespace

PresetLibrary::PresetLibrary (const ProductInfo& info)
    : productInfo (info)
{
}

juce::File PresetLibrary::getVersionFolder (const ProductInfo& info, const juce::File& base)
{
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

juce::String PresetLibrary::sanitisePresetName (const juce::String& name)
{
    const auto kept =
        name.trim().retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _-");
    return kept.isEmpty() ? juce::String ("Preset") : kept;
}

bool PresetLibrary::isReservedDeviceName (const juce::String& name)
{
    const auto sanitised = sanitisePresetName (name);

    for (const auto* device : { "CON", "PRN", "AUX", "NUL" })
        if (sanitised.equalsIgnoreCase (device))
            return true;

    if (sanitised.length() == 4 && (sanitised.startsWithIgnoreCase ("COM") || sanitised.startsWithIgnoreCase ("LPT")))
        return juce::String ("123456789").containsChar (sanitised.getLastCharacter());

    return false;
}

bool PresetLibrary::namesReferToSameFile (const juce::String& a, const juce::String& b)
{
    return sanitisePresetName (a).equalsIgnoreCase (sanitisePresetName (b));
}

juce::String PresetLibrary::getStoredName (const juce::String& name) const
{
    const auto existing = findPresetFile (name);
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

    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName().compare (b.getFileName()) < 0; });
    return files;
}

juce::File PresetLibrary::findPresetFile (const juce::String& name) const
{
    const auto exact = getPresetFile (name);

    if (exact == juce::File())
        return {};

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

    for (const auto& file : findPresetFiles())
        names.addIfNotAlreadyThere (file.getFileNameWithoutExtension());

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

    if (folder == juce::File() || isReservedDeviceName (name))
        return false;

    if (! folder.isDirectory())
        folder.createDirectory();

    const auto xml = tree.createXml();

    if (xml == nullptr)
        return false;

    const auto existing = findPresetFile (name);
    const auto target = existing != juce::File() ? existing : getPresetFile (name);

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

    if (findPresetFile (newName) != juce::File())
        return false;

    const auto target = getPresetFile (newName);

    if (target.exists())
        return false; // a folder of that name

    return source.moveFileTo (target);
}
