#pragma once

namespace corvane::render
{
/** SIGINT, SIGTERM and SIGHUP only raise a flag: the render loops poll it and stop, and the normal
    clean-up (temporary files removed, nothing moved into place) runs before the tool exits.
*/
void installInterruptHandlers();

/** The signal that asked the tool to stop, or 0. */
int getInterruptSignal();

inline bool isInterrupted()
{
    return getInterruptSignal() != 0;
}
} // namespace corvane::render
