#pragma once

#include "GuiFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's tooltip window: a child of the editor, so it stays inside the plug-in's window,
    which the host places and sizes, and shows over every control at every display size, its text
    and margins growing and shrinking with the GUI.

    JUCE's own window shows a tip only while its application has the focus. On Linux a plug-in's
    window inside a host seldom does (the host keeps the focus until the editor is clicked), so this
    one shows the tip of whatever the mouse rests on, focused or not.
*/
class EditorTooltipWindow : public juce::TooltipWindow
{
public:
    static constexpr int delayMs = 700;

    explicit EditorTooltipWindow (juce::Component& editor)
        : juce::TooltipWindow (&editor, delayMs)
    {
        setLookAndFeel (&style);
    }

    ~EditorTooltipWindow() override { setLookAndFeel (nullptr); }

    /** The GUI's scale, which the tip's text follows; never below a legible minimum. */
    void setScale (float guiScale) noexcept { style.scale = juce::jmax (0.75f, guiScale); }

    juce::String getTipFor (juce::Component& c) override
    {
        if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
            || c.isCurrentlyBlockedByAnotherModalComponent())
            return {};

        if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
            return client->getTooltip();

        return {};
    }

private:
    /** A dark panel with the value labels' outline colour, as the rest of the GUI. */
    struct Style : public juce::LookAndFeel_V4
    {
        float scale = 1.0f;

        juce::Font font() const { return GuiFonts::regular (12.5f * scale); }

        juce::TextLayout layoutFor (const juce::String& text, float width) const
        {
            juce::AttributedString s;
            s.setJustification (juce::Justification::topLeft);
            s.append (text, font(), juce::Colour (0xffe1ecf3));

            juce::TextLayout layout;
            layout.createLayout (s, width);
            return layout;
        }

        juce::Rectangle<int> getTooltipBounds (const juce::String& tip, juce::Point<int> position,
                                               juce::Rectangle<int> parentArea) override
        {
            // As wide as the longest line, wrapped only where that would take more than most of the editor.
            float longest = 0.0f;

            for (const auto& line : juce::StringArray::fromLines (tip))
                longest = juce::jmax (longest, font().getStringWidthFloat (line));

            const float textWidth = juce::jmin (std::ceil (longest) + 2.0f, 0.6f * (float) parentArea.getWidth());
            const int w = (int) std::ceil (textWidth + 2.0f * margin());
            const int h = (int) std::ceil (layoutFor (tip, textWidth).getHeight() + 1.4f * margin());
            const int gap = juce::roundToInt (14.0f * scale);

            // Beside the mouse, on the side with more room, and never past the editor's edges.
            return juce::Rectangle<int> (
                       position.x > parentArea.getCentreX() ? position.x - (w + gap) : position.x + gap,
                       position.y > parentArea.getCentreY() ? position.y - (h + gap / 2) : position.y + gap / 2, w, h)
                .constrainedWithin (parentArea);
        }

        float margin() const { return 8.0f * scale; }

        void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override
        {
            const auto bounds = juce::Rectangle<float> ((float) width, (float) height);
            const float corner = 4.0f * scale;
            g.setColour (juce::Colour (0xf50b0f14));
            g.fillRoundedRectangle (bounds, corner);
            g.setColour (juce::Colour (0xb058c7cc));
            g.drawRoundedRectangle (bounds.reduced (0.5f), corner, juce::jmax (1.0f, scale));

            const auto textArea = bounds.reduced (margin(), 0.7f * margin());
            layoutFor (text, textArea.getWidth()).draw (g, textArea);
        }
    };

    Style style;
};
