#pragma once

namespace tessmark
{

/** Makes sure the X server knows the window-manager atoms that JUCE uses on every window it creates.

    JUCE looks these atoms up once, when it first opens the display, without creating them. It then
    sets the WM_PROTOCOLS property on each new window, the editor's and every pop-up's, and reads its
    WM_STATE property whenever it asks whether the window is shown. On an X server where no window
    manager ever ran (a CI machine's Xvfb, a kiosk) nobody has created them, so both requests name atom
    0, the server answers BadAtom, and in a host that leaves Xlib's default error handler in place the
    whole process ends. Called when the plug-in's library is loaded, before JUCE opens the display, and
    again (at no cost) by the editor, for programs that build it directly; the connection that creates
    them stays open while the plug-in is loaded, because an X server that loses its last client resets
    and forgets its atoms. Does nothing without a display. */
void internWindowManagerAtoms();

} // namespace tessmark
