// Program start: the main window, the event loop, exit code 0.
#include <QApplication>
#include <QFont>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <utility>

#include "app/CleanEnd.h"
#include "app/CommandLine.h"
#include "app/Desktop.h"
#include "game/MainWindow.h"
#include "app/ProgramStart.h"
#include "app/QuietStart.h"
#include "audio/SoundPlayer.h"
#include "sim/Random.h"
#include "store/NewBabyDialog.h"
#include "toolkit/Application.h"
#include "toolkit/QtPlatform.h"
#include "toolkit/ServerSurface.h"
#include "toolkit/SessionBus.h"

int main(int argc, char** argv) {
  // Past a file-size limit any write (a warning on standard error too) fails with EFBIG instead
  // of ending the program; set before any thread exists, so that it holds for all of them.
  std::signal(SIGXFSZ, SIG_IGN);
  // A signal to end is kept from the first moment, so that one that comes during the start still
  // ends the program as closing its window does, once the event loop runs.
  desktop::EndOnSignals();
  KeepBusUnstartedWithoutAddress();
  if (std::optional<int> status = desktop::AnswerCommandLine(argc, argv)) return *status;
  if (!desktop::PrepareDisplay()) return 1;
  desktop::EnterAssetFolder();
  // Qt's own repaints are small (a pressed button); through shared memory each flush costs an
  // extra completion event and wake-up, more than sending the few pixels directly.
  setenv("QT_XCB_NO_MITSHM", "1", 0);
  desktop::KeepNeedlessQtWarningsQuiet();
  desktop::EndAtOnceWhenTheDisplayIsLost(std::getenv("DISPLAY"));
  desktop::HoldQtMessages();
  UseSoundPlayer();
  // The sound helper, Qt, and the threads that get fonts and the bus ready: in their order.
  ProgramStart start(argc, argv);
  QApplication& application = start.Application();
  desktop::WatchTheDisplayConnection();
  desktop::ReleaseHeldQtMessages();
  // A signal to end ends the event loop, as closing the window does; what follows it runs.
  desktop::ServeEndSignals([] { QCoreApplication::exit(0); });
  UseStyleReadingButtonIconsDirectly();
  App().SetTitleFromExecutable(argv[0]);
  application.setApplicationName(App().TitleText());
  desktop::LoadQtTranslation(application);
  desktop::SetApplicationIcon();
  // Chinese text in boxes and the dialog comes from the banner's face too, so no second CJK
  // font loads. The family is looked up beside the window's making and the window does not wait
  // for it: the font is set once the window is shown, or before a box that comes sooner.
  bool applicationFontSet = false;
  const auto setApplicationFont = [&start, &applicationFontSet] {
    if (std::exchange(applicationFontSet, true)) return;
    QFont font = QApplication::font();
    font.setFamilies({start.ApplicationFontFamily(), QStringLiteral("AR PL UMing TW")});
    QApplication::setFont(font);
  };
  App().BeforeFirstBox(setApplicationFont);
  std::optional<desktop::InstanceLock> lock;
  if (!desktop::TakeInstanceLock(lock)) return 1;
  desktop::LockBeforeEverySave(&lock);
  SeedRandomSource();
  App().SetRegionalFormats(RegionalFormats::FromLocale(QLocale::system()));

  Form1 = new TForm1;
  // Only closing the main window ends the program, not the closing of the last box.
  QApplication::setQuitOnLastWindowClosed(false);
  QObject::connect(Form1, &TForm::Closed, &application, &QApplication::quit);
  // The new-baby dialog is made by the start-up sequence, 4 s on, if it asks for it.
  Form1->show();
  setApplicationFont();
  App().BeforeFirstBox(nullptr);
  application.exec();
  desktop::EndIfTheDisplayIsLost();

  // The drawing thread reads the widgets: it ends before they go.
  ServerSurface::StopDrawing();
  desktop::LockBeforeEverySave(nullptr);
  delete Form2;
  delete Form1;
  App().Shutdown();
  return 0;
}
