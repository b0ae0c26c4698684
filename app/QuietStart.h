#pragma once
// A normal start prints nothing: Qt's warnings about a setting that Lumio does without are
// kept from the terminal; every other message of Qt's still reaches it.
#include <QString>
#include <QtGlobal>

namespace desktop {

// True for a warning that tells of nothing wrong for Lumio: Qt looks in the runtime folder for
// a Flatpak marker while it starts, and warns when the session names no such folder (su, ssh,
// a container), though it then uses one of its own.
bool IsNeedlessQtWarning(QtMsgType type, const QString& message);

// Installs the filter in front of Qt's own message handler; call before QApplication is made.
void KeepNeedlessQtWarningsQuiet();

}  // namespace desktop
