#pragma once
// The GL entry points of the drawing that the windowed backends share. The build names the
// header: the desktop's GL loader, or GLES 3.0 in the browser.
#include FL_GL_HEADER

namespace fl {

// Whether a GL context is current on this thread; each windowed backend defines it.
bool GlContextIsCurrent();

}  // namespace fl
