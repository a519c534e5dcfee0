// The window manager's close request (the title bar's close button,
// Alt+F4 handled by the desktop, a session's request to a window) to a
// window that a modal dialog or message blocks. Qt drops such a request
// without a word, so a close asked while a message waits for its answer
// would be lost; here it is kept and carried out, as the close request it
// was, once the window is no longer blocked. A top-level window that another
// X client destroyed (rather than asking it to close) is closed as on a
// close request: its program would otherwise go on with no window at all.
#pragma once

namespace vcl {

// Installs the keeper once, on the X11 platform (elsewhere, and without a
// GUI application, it does nothing). InitApplication calls it.
void KeepBlockedCloseRequests();

}  // namespace vcl
