#pragma once
// What assistive technology sees of the toolkit's own widgets.
#include <QString>

class TBanner;

// Installs, once, how a screen reader sees the toolkit's windows and banner:
// - a form is a frame, or a dialog when it has no minimise button (a dialog's frame);
// - the banner is a status bar, the role readers present for live status text: its name and
//   its text are the text it shows now, its hint is its description, and a press action
//   clicks it.
void InstallAccessibility();

// Tells assistive technology of the banner's new text: a change of its name, and beside it a
// text change (the old text removed, the new one inserted); and the text is announced.
void TellNewBannerText(TBanner* banner, const QString& before, const QString& now);

// Has a screen reader say the text at once: the control of the window that has the focus says it
// after its own name, and tells of its new name. Readers speak the focused object anew when its
// name changes (Orca does); they speak neither a status bar's changes nor a description change
// from Qt 6.4 (its bridge sends no text with it), and a notification Qt 6.4 raises reaches them
// as a push button. Without assistive technology, nothing.
class QWidget;
void Announce(QWidget* window, const QString& text);
// The focus has left the control: its description is its own again.
void ForgetAnnouncement(QWidget* control);
