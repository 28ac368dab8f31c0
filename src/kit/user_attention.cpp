/*
 * Counts each request first, even without a GUI application, then alerts the visible top-level
 * windows for 1000 milliseconds.
 */
#include "kit/user_attention.h"

#include <QGuiApplication>
#include <QWindow>

namespace kit {

namespace {
int requests = 0;
}

void requestUserAttention() {
  ++requests;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window->isVisible()) window->alert(1000);
  }
}

int userAttentionRequestCount() { return requests; }

}  // namespace kit
