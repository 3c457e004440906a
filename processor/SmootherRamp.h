#pragma once

#include <algorithm>

namespace corvane
{
/** Writes a smoother's next value for each of length samples, advancing it one step per sample;
    a smoother at rest just repeats its value.
*/
template <typename Smoother>
void fillRamp (Smoother& smoother, float* destination, int length) noexcept
{
    if (smoother.isSmoothing())
    {
        for (int j = 0; j < length; ++j)
            destination[j] = smoother.getNextValue();
    }
    else
    {
        std::fill (destination, destination + length, smoother.getCurrentValue());
    }
}
} // namespace corvane
