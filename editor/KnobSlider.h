#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A rotary knob of the control panel. Dragged with Shift held, it moves at a tenth of the speed
    (Shift may be pressed or let go in the middle of a drag); its wheel is handed to the owner, which
    makes a burst of notches one undo step; and a drag can be cancelled, after which the rest of it,
    up to the mouse's release, moves nothing.
*/
class KnobSlider : public juce::Slider
{
public:
    static constexpr float fineSpeed = 0.1f;

    std::function<void (const juce::MouseEvent&, const juce::MouseWheelDetails&)> onWheel;

    void cancelDrag() noexcept { dragCancelled = true; }

    void mouseDown (const juce::MouseEvent& e) override
    {
        dragCancelled = false;
        lastPosition = slowedPosition = e.position;
        juce::Slider::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (dragCancelled)
            return;

        // The slider reads the distance from where the drag started: it is given a position that
        // has moved a tenth as far for every step made with Shift down.
        const auto moved = e.position - lastPosition;
        lastPosition = e.position;
        slowedPosition += e.mods.isShiftDown() ? moved * fineSpeed : moved;
        juce::Slider::mouseDrag (e.withNewPosition (slowedPosition));
    }

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        if (onWheel != nullptr)
            onWheel (e, wheel);
    }

private:
    juce::Point<float> lastPosition, slowedPosition;
    bool dragCancelled = false;
};
