/*
 * Records which stop signal arrived in one lock-free atomic. installInterruptHandlers points
 * SIGINT, SIGTERM and SIGHUP at onInterrupt, which writes the atomic, and getInterruptSignal reads
 * it.
 */
#include "Interrupt.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace corvane::render
{
namespace
{
std::atomic<int> interruptSignal{ 0 };
static_assert (std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void onInterrupt (int signalNumber)
{
    int expected = 0;
    // Only the first signal is kept; a later one finds a nonzero value and leaves it.
    interruptSignal.compare_exchange_strong (expected, signalNumber);
}
} // namespace

void installInterruptHandlers()
{
    struct sigaction action
    {
    };
    action.sa_handler = onInterrupt;
    sigemptyset (&action.sa_mask);

    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
        sigaction (signalNumber, &action, nullptr);
}

int getInterruptSignal()
{
    return interruptSignal.load();
}
} // namespace corvane::render
