#pragma once

#include "ProductInfo.h"

#include <juce_data_structures/juce_data_structures.h>

/** The user presets on disk: one XML file per preset in a per-user, per-version folder.

    Names reach files the way they do on a case-insensitive file system, also where the file system
    is case-sensitive: the extension ".xml" matches in any case, and a name finds its file ignoring
    case. When several files differ only in case (possible only on a case-sensitive system), the
    one whose name matches exactly wins; otherwise the first in plain (case-sensitive) order of
    file names. Saving over such a name writes to the file it finds, so no second file appears.
*/
class PresetLibrary
{
public:
    explicit PresetLibrary (const ProductInfo& info);

    /** The folder below which the maker, product and version folders live. An invalid File, the
        default, means the current user's application-data folder.
    */
    void setBaseFolder (const juce::File& folder) { baseFolder = folder; }
    const juce::File& getBaseFolder() const noexcept { return baseFolder; }

    /** maker / product / "version_" + version under the base; an empty File when the base is unknown. */
    static juce::File getVersionFolder (const ProductInfo& info, const juce::File& baseFolder);

    juce::File getVersionFolder() const { return getVersionFolder (productInfo, baseFolder); }
    juce::File getPresetsFolder() const;

    /** presets folder / sanitised name + ".xml": where a new preset of that name is written. */
    juce::File getPresetFile (const juce::String& name) const;

    /** The existing file a name refers to (see the class comment), or an invalid File. */
    juce::File findPresetFile (const juce::String& name) const;

    /** The longest name in UTF-8 bytes. A file name may take 255 bytes, and a preset is written
        first to a temporary file named with "_temp", eight hex digits and ".xml" after the name
        (a digit more should that exist); the name leaves room for all of it.
    */
    static constexpr size_t maxNameBytes = 255 - 5 - 8 - 4 - 2;

    /** The name as a file name can hold it on Linux, macOS and Windows alike: letters, digits and
        symbols of every script stay; control characters and / \ : * ? " < > | go; each run of
        blanks becomes one blank; leading and trailing dots and blanks go; the rest is cut to
        maxNameBytes. Empty when nothing is left.
    */
    static juce::String makeFileNameStem (const juce::String& name);

    /** makeFileNameStem, or "Preset" when that leaves nothing. */
    static juce::String sanitisePresetName (const juce::String& name);

    /** True for names Windows keeps for devices (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9,
        LPT0-9 and COM or LPT with a superscript digit, in any case and also before an extension)
        once sanitised: no file may take such a name, so neither may a preset.
    */
    static bool isReservedDeviceName (const juce::String& name);

    /** True when both names lead to the same preset file, the way findPresetFile matches names. */
    static bool namesReferToSameFile (const juce::String& a, const juce::String& b);

    /** The name under which a preset of that name is listed: its existing file's name, or the
        sanitised name when there is no such file yet.
    */
    juce::String getStoredName (const juce::String& name) const;

    /** The file names without extension, sorted ignoring case; a missing folder gives an empty list. */
    juce::StringArray listPresetNames() const;

    /** Leaves treeOut alone and returns false when the file is missing, unreadable or not XML. */
    bool readPresetFile (const juce::String& name, juce::ValueTree& treeOut) const;

    /** Refuses reserved device names. Writes through a temporary file that then replaces the target, so a failed write
       leaves any existing preset whole.
    */
    bool writePresetFile (const juce::String& name, const juce::ValueTree& tree) const;

    bool deletePresetFile (const juce::String& name) const;

    /** Fails when the old file is missing, the new name is blank or reserved, or its file already exists. */
    bool renamePresetFile (const juce::String& oldName, const juce::String& newName) const;

private:
    juce::Array<juce::File> findPresetFiles() const;

    ProductInfo productInfo;
    juce::File baseFolder;
};
