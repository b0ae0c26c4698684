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
// text change (the old text removed, the new one inserted).
void TellNewBannerText(TBanner* banner, const QString& before, const QString& now);
