/*
 * Chooses which band slot to select from an array of active flags: the first active slot, the
 * nearest active slot to a deleted one, or the slot a given number of active steps away, wrapping
 * around. Every function shares the bounds-checked slot test below.
 */
#include "BandSelection.h"

#include <cstdlib>

namespace BandSelection
{
namespace
{
bool isActiveSlot (const ActiveFlags& active, int slot)
{
    return slot >= 0 && slot < (int) active.size() && active[(std::size_t) slot];
}
} // namespace

int firstActive (const ActiveFlags& active)
{
    for (int slot = 0; slot < (int) active.size(); ++slot)
        if (active[(std::size_t) slot])
            return slot;

    return -1;
}

int afterDelete (const ActiveFlags& active, int deletedSlot)
{
    // Nine is the greatest distance between two of the ten slots, so every slot is tried. Example:
    // after deleting slot 3 with slots 1 and 5 active, distance 1 finds nothing, and distance 2
    // returns 1 because the lower slot comes first.
    for (int d = 1; d <= 9; ++d)
    {
        if (isActiveSlot (active, deletedSlot - d))
            return deletedSlot - d;

        if (isActiveSlot (active, deletedSlot + d))
            return deletedSlot + d;
    }

    return firstActive (active);
}

int stepActive (const ActiveFlags& active, int fromSlot, int step)
{
    if (! isActiveSlot (active, fromSlot) || step == 0)
        return firstActive (active);

    const int n = (int) active.size();
    const int direction = step > 0 ? 1 : -1;
    int slot = fromSlot;

    // moved counts only active slots. The loop ends because fromSlot is itself active, so a full
    // turn always finds one.
    for (int moved = 0; moved < std::abs (step);)
    {
        slot = (slot + direction + n) % n;

        if (active[(std::size_t) slot])
            ++moved;
    }

    return slot;
}
} // namespace BandSelection
