#include "ScreenPopupPresenter.h"

#include "FontFallback.h"
#include "WindowStacking.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Closes a message after its time, as though its button had been pressed. */
class ScreenPopupPresenter::AutoClose : private juce::Timer
{
public:
    AutoClose (juce::AlertWindow& dialog, int milliseconds)
        : window (&dialog)
    {
        startTimer (milliseconds);
    }

    ~AutoClose() override { stopTimer(); }

    bool closes (const juce::AlertWindow* dialog) const { return window.getComponent() == dialog; }

private:
    void timerCallback() override
    {
        stopTimer();

        // The modal callback comes later, from the message loop, and removes this with its dialog.
        if (window != nullptr && window->isCurrentlyModal (false))
            window->exitModalState (0);
    }

    juce::Component::SafePointer<juce::AlertWindow> window;
};

ScreenPopupPresenter::ScreenPopupPresenter (juce::Component& o, std::shared_ptr<juce::LookAndFeel> menuLnf,
                                            juce::LookAndFeel& dialogLnf)
    : owner (o)
    , menuLookAndFeel (std::move (menuLnf))
    , dialogLookAndFeel (dialogLnf)
{
}

ScreenPopupPresenter::~ScreenPopupPresenter()
{
    *alive = false;

    // Their callbacks still come, with 0, after we are gone; the owners' handlers ignore them.
    dialogs.clear();
    menus.dismissAll();
}

void ScreenPopupPresenter::showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                     std::function<void (int)> onResult)
{
    menus.show (menu, menuLookAndFeel, options, std::move (onResult));
}

juce::Rectangle<int> ScreenPopupPresenter::placeDialog (juce::Rectangle<int> dialog, juce::Rectangle<int> editor)
{
    const int width = juce::jmin (dialog.getWidth(), editor.getWidth());
    const int height = juce::jmin (juce::jmax (dialog.getHeight(), 175), editor.getHeight());
    return juce::Rectangle<int> (width, height).withCentre (editor.getCentre());
}

void ScreenPopupPresenter::showDialog (const DialogRequest& request,
                                       std::function<void (int, const juce::String&)> onResult)
{
    const auto icon = request.warningIcon ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::NoIcon;
    auto window = std::make_unique<juce::AlertWindow> (request.title, request.message, icon);
    window->setLookAndFeel (&dialogLookAndFeel);

    if (request.hasTextField)
    {
        window->addTextEditor (DialogRequest::textFieldName, request.initialText, DialogRequest::textFieldLabel);

        auto* field = window->getTextEditor (DialogRequest::textFieldName);

        // The buttons come first in the window's focus order; the field is what the user came to
        // type into, also when the window gets the focus later from the window manager.
        field->setExplicitFocusOrder (1);

        // A name in a script the dialog's font lacks switches the field to a font that has it.
        const auto plainFont = dialogLookAndFeel.getAlertWindowMessageFont();
        const auto fitFont = [field, plainFont]
        {
            if (const auto wanted = FontFallback::fontFor (plainFont, field->getText()); wanted != field->getFont())
                field->applyFontToAllText (wanted);
        };
        fitFont();
        field->onTextChange = fitFont;
    }

    for (int i = 0; i < request.buttons.size(); ++i)
    {
        const bool cancels = request.buttons[i] == "Cancel";
        window->addButton (request.buttons[i], cancels ? 0 : 1,
                           juce::KeyPress (cancels ? juce::KeyPress::escapeKey : juce::KeyPress::returnKey));
    }

    const juce::Component* editor = owner.findParentComponentOfClass<juce::AudioProcessorEditor>();

    if (editor == nullptr)
        editor = owner.getTopLevelComponent();

    window->setBounds (placeDialog (window->getBounds(), editor->getScreenBounds()));

    // Clicking the host's window around the editor must not bury the dialog behind it.
    WindowStacking::keepAbove (*window, owner);

    auto* raw = window.get();
    dialogs.push_back (std::move (window));

    raw->enterModalState (true,
                          juce::ModalCallbackFunction::create (
                              [alive = alive, self = this, raw, onResult = std::move (onResult)] (int result)
                              {
                                  if (! *alive)
                                  {
                                      onResult (result, {});
                                      return;
                                  }

                                  const auto text = raw->getTextEditorContents (DialogRequest::textFieldName);
                                  self->closeDialog (raw);
                                  onResult (result, text);
                              }),
                          false);

    if (auto* field = raw->getTextEditor (DialogRequest::textFieldName))
        field->grabKeyboardFocus();

    if (request.autoCloseMilliseconds > 0)
        autoClosers.push_back (std::make_unique<AutoClose> (*raw, request.autoCloseMilliseconds));
}

void ScreenPopupPresenter::closeDialog (juce::AlertWindow* window)
{
    autoClosers.erase (std::remove_if (autoClosers.begin(), autoClosers.end(),
                                       [window] (const auto& a) { return a->closes (window); }),
                       autoClosers.end());
    dialogs.erase (
        std::remove_if (dialogs.begin(), dialogs.end(), [window] (const auto& d) { return d.get() == window; }),
        dialogs.end());
}

juce::Array<juce::AlertWindow*> ScreenPopupPresenter::getOpenDialogs() const
{
    juce::Array<juce::AlertWindow*> open;

    for (const auto& dialog : dialogs)
        open.add (dialog.get());

    return open;
}
