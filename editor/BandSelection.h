#pragma once

#include <array>
#include <cstddef>

/** Which band the control panel shows after a change, free of components. */
namespace BandSelection
{
using ActiveFlags = std::array<bool, 10>;

/** The first active slot, or -1. */
int firstActive (const ActiveFlags& active);

/** The band to select after deleting slot a: the nearest active slot, searching outward with the
    lower neighbour first at equal distance; the first active slot when none is found; else -1.
*/
int afterDelete (const ActiveFlags& active, int deletedSlot);

/** The active slot step places after (step > 0) or before (step < 0) slot from, wrapping around;
    from itself when it is the only active slot; the first active slot when from is not active
    (or out of range); -1 when none is active.
*/
int stepActive (const ActiveFlags& active, int fromSlot, int step);
} // namespace BandSelection
