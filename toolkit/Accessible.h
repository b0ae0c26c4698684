#pragma once
// What assistive technology sees of the toolkit's own widgets.
class TBanner;

// The banner as read by a screen reader: static text whose name is the text it shows now,
// its hint as its description, and a press action that clicks it. Installed once.
void InstallBannerAccessibility();
