// Kept apart from the JUCE code: Xlib's header defines macros (None, Bool, Status) that clash with it.

#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

/** GUI hosts (JUCE applications among them) install an X error handler that ignores errors: the
    plug-in side of an embedded editor can destroy its windows while the host still asks about them,
    and Xlib's default handler would end the whole process for that.
*/
void installHostXErrorHandler()
{
    XSetErrorHandler (ignoreXError);
}
