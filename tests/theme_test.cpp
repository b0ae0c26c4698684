// Qt's platform theme on a desktop session's environment (set by the test's runner): Lumio's
// start takes Qt's generic theme whatever the desktop, as with no desktop named.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QStyle>
#include <QStyleHints>
#include <optional>

#include "toolkit/QtPlatform.h"

namespace {

QByteArray Maps() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

TEST(PlatformTheme, NoThemePluginAndNoGtkIsLoaded) {
  const QByteArray maps = Maps();
  ASSERT_FALSE(maps.isEmpty());
  EXPECT_FALSE(maps.contains("/platformthemes/"));
  EXPECT_FALSE(maps.contains("libgtk-3"));
}

// What the generic theme gives: the style's own palette, Qt's default icon theme and fonts, and
// the hints that GNOME's and KDE's themes change.
TEST(PlatformTheme, LooksAsWithNoDesktopNamed) {
  EXPECT_EQ(QApplication::palette(), QApplication::style()->standardPalette());
  EXPECT_EQ(QIcon::themeName(), QStringLiteral("hicolor"));
  EXPECT_EQ(QApplication::font().family(), QStringLiteral("Sans Serif"));
  EXPECT_EQ(QApplication::font().pointSize(), 9);
  EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
  EXPECT_EQ(QApplication::styleHints()->cursorFlashTime(), 1000);
  EXPECT_EQ(QApplication::styleHints()->startDragDistance(), 10);
  EXPECT_FALSE(QApplication::isEffectEnabled(Qt::UI_General));
}

TEST(PlatformTheme, TheEnvironmentIsAsItWas) {
  EXPECT_EQ(qgetenv("QT_QPA_PLATFORMTHEME"), qgetenv("THEME_TEST_PLATFORMTHEME"));
  EXPECT_FALSE(qgetenv("XDG_CURRENT_DESKTOP").isEmpty());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::optional<LooksOfItsOwn> looks(std::in_place);
  QApplication application(argc, argv);
  looks.reset();
  return RUN_ALL_TESTS();
}
