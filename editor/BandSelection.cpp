#include "BandSelection.h"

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
    for (int d = 1; d <= 9; ++d)
    {
        if (isActiveSlot (active, deletedSlot - d))
            return deletedSlot - d;

        if (isActiveSlot (active, deletedSlot + d))
            return deletedSlot + d;
    }

    return firstActive (active);
}
} // namespace BandSelection
