// Presets, history and band edits. The preset library, factory presets and undo history are built
// on top of this shell; until then the operations report that nothing happened.
#include "CorvaneAudioProcessor.h"

juce::StringArray CorvaneAudioProcessor::getFactoryPresetNames() const { return {}; }
juce::StringArray CorvaneAudioProcessor::getUserPresetNames() const { return {}; }
void CorvaneAudioProcessor::loadFactoryPreset (const juce::String&) {}
bool CorvaneAudioProcessor::saveUserPreset (const juce::String&) { return false; }
bool CorvaneAudioProcessor::loadUserPreset (const juce::String&) { return false; }
bool CorvaneAudioProcessor::deleteUserPreset (const juce::String&) { return false; }
bool CorvaneAudioProcessor::renameUserPreset (const juce::String&, const juce::String&) { return false; }
bool CorvaneAudioProcessor::canUndo() const { return undoManager.canUndo(); }
bool CorvaneAudioProcessor::canRedo() const { return undoManager.canRedo(); }
void CorvaneAudioProcessor::undo() {}
void CorvaneAudioProcessor::redo() {}

void CorvaneAudioProcessor::beginTransaction (const juce::String&) {}
void CorvaneAudioProcessor::commitTransaction() {}

void CorvaneAudioProcessor::cancelTransaction()
{
    pendingBeforeState = {};
    transactionOpen = false;
}

int CorvaneAudioProcessor::addBand (const corvane::BandSettings&) { return -1; }
bool CorvaneAudioProcessor::deleteBand (int) { return false; }
bool CorvaneAudioProcessor::editBand (int, const corvane::BandSettings&) { return false; }
bool CorvaneAudioProcessor::setBandSettings (int, const corvane::BandSettings&, bool) { return false; }
void CorvaneAudioProcessor::deactivateAllBands() {}
bool CorvaneAudioProcessor::setBandParameter (int, int, float) { return false; }
bool CorvaneAudioProcessor::setParameterNotifyingHost (juce::RangedAudioParameter&, float, bool) { return false; }
