/*
 * Passes cursor changes to the window server, counting nested hides so only the outermost pair
 * reaches it.
 */
#include "kit/cursor.h"

#include "kit/application.h"
#include "kit/backend.h"

namespace kit {
namespace {
int gHideCount = 0;
}

void Cursor::set(CursorShape shape) { application().windowServer().setCursor(shape); }

void Cursor::hide() {
  if (gHideCount++ == 0) application().windowServer().setCursorHidden(true);
}

void Cursor::unhide() {
  // An unmatched unhide is dropped, keeping the count from going negative.
  if (gHideCount == 0) return;
  if (--gHideCount == 0) application().windowServer().setCursorHidden(false);
}

}  // namespace kit
