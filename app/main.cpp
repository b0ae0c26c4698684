// Program start: the main window, the hidden new-baby dialog, the event loop, exit code 0.
#include <xcb/xcb.h>

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <cstdio>
#include <cstdlib>

#include "app/Unit20.h"
#include "sim/Random.h"
#include "store/Unit21.h"
#include "toolkit/Application.h"

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Qt aborts with a toolkit message when it finds no display; say it in one line instead.
// Wayland cannot place a window itself, so the window runs through XWayland there.
bool PrepareDisplay() {
  if (Set("QT_QPA_PLATFORM")) return true;
  if (!Set("DISPLAY")) {
    std::fprintf(stderr, Set("WAYLAND_DISPLAY")
                             ? "Lumio: no X display found (DISPLAY is not set); Lumio needs XWayland on Wayland.\n"
                             : "Lumio: no display found (DISPLAY is not set); start Lumio on a graphical desktop.\n");
    return false;
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  bool reachable = connection && !xcb_connection_has_error(connection);
  if (connection) xcb_disconnect(connection);
  if (!reachable) {
    std::fprintf(stderr, "Lumio: cannot open the display %s; start Lumio on a graphical desktop.\n",
                 std::getenv("DISPLAY"));
    return false;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!PrepareDisplay()) return 1;
  // The banner repaints a small strip fifty times a second; through shared memory each flush
  // costs an extra completion event and wake-up, more than sending the few pixels directly.
  setenv("QT_XCB_NO_MITSHM", "1", 0);
  QApplication application(argc, argv);
  // Chinese text in boxes and the dialog comes from the banner's face too, so no second CJK font loads.
  QFont font = QApplication::font();
  font.setFamilies({QFontInfo(font).family(), "AR PL UMing TW"});
  QApplication::setFont(font);
  App().SetTitleFromExecutable(argv[0]);
  application.setApplicationName(App().TitleText());
  SeedRandomSource();
  App().SetRegionalFormats(RegionalFormats::FromLocale(QLocale::system()));

  Form1 = new TForm1;
  Form2 = new TForm2;
  // Only closing the main window ends the program, not the closing of the last box.
  QApplication::setQuitOnLastWindowClosed(false);
  QObject::connect(Form1, &TForm::Closed, &application, &QApplication::quit);
  Form1->show();
  application.exec();

  delete Form2;
  delete Form1;
  App().Shutdown();
  return 0;
}
