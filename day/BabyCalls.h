#pragma once
// The baby calls when it cannot be seen: when it starts to cry hard and the window is minimised,
// on another workspace or covered, the window asks for attention (the urgency hint, so the task
// bar flashes) and one desktop notification goes out through the freedesktop notification
// service; clicking it shows and raises the window. Once per spell of crying hard, never while
// the window is plainly visible, and nothing at all (no error either) without a session bus or a
// notification service. The bus is asked only when a notification goes out.
#include <QString>
#include <functional>

#include "game/DayHooks.h"

class QWidget;

namespace day {

// The notification's texts, the body for a baby of this name.
QString CallSummary();
QString CallBody(const QString& babyName);

// A new window starts with no call made.
void ForgetCalls();

// The urgency hint; tests put a recorder in its place.
void SetAttentionRequest(std::function<void(QWidget*)> request);

}  // namespace day
