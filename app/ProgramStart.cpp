/*
 * Runs the start-up work that can go on beside Qt's own start, and later beside the window's
 * making, on separate threads. Each step's constructor takes the earlier steps by reference, often
 * unnamed, just to fix the order. Results come back through futures, while plain threads are
 * joined by a later step or, failing that, by their destructors.
 */
#include "app/ProgramStart.h"

#include <QDBusConnection>
#include <QFontInfo>
#include <fontconfig/fontconfig.h>

#include "game/MainWindow.h"
#include "toolkit/Application.h"
#include "audio/SoundHelperClient.h"
#include "toolkit/SessionBus.h"
#include "toolkit/TBanner.h"

WindowPreparation::WindowPreparation(const QApplication&) {
  const QFont applicationFont = QApplication::font();
  const TBanner::StripLook firstBanner = FirstBannerLook();
  std::promise<QString> family;
  family_ = family.get_future();
  std::promise<TBanner::Strip> strip;
  // Offered before the drawing begins, so a banner made meanwhile can find the pending strip.
  TBanner::OfferStrip(firstBanner, strip.get_future().share());
  fonts_ = std::async(std::launch::async,
                      [family = std::move(family), strip = std::move(strip), applicationFont, firstBanner]() mutable {
                        // Delivered before the strip is drawn, so a caller waiting for the family
                        // does not wait for the drawing too.
                        family.set_value(QFontInfo(applicationFont).family());
                        strip.set_value(TBanner::DrawStripFor(firstBanner));
                        TBanner::StripDrawn();
                      });
  if (SessionBusNamed()) sessionBus_ = std::async(std::launch::async, [] { QDBusConnection::sessionBus(); });
}

WindowPreparation::~WindowPreparation() {
  TBanner::WithdrawStrip();
  // The destructor does not call get(), as nobody needs a value from these two futures.
  fonts_.wait();
  // Without a named session bus this future was never assigned, and waiting on an invalid future
  // is undefined.
  if (sessionBus_.valid()) sessionBus_.wait();
}

QString WindowPreparation::ApplicationFontFamily() { return family_.get(); }

ProgramStart::SoundHelperStarted::SoundHelperStarted() {
  SoundHelperClient::KeepEnvironment();
  thread = std::thread([] { App().PrepareAudio(); });
}

void ProgramStart::SoundHelperStarted::Wait() {
  // Both a later step and the destructor call this; joining a second time would throw.
  if (thread.joinable()) thread.join();
}

ProgramStart::EnvironmentReadyForQt::EnvironmentReadyForQt(const SoundHelperStarted&) : looksOfItsOwn(std::in_place) {
  PutStartupIdLastInEnvironment();
}

ProgramStart::FontConfiguration::FontConfiguration(const EnvironmentReadyForQt&) : thread([] { FcInit(); }) {}

void ProgramStart::FontConfiguration::Wait() {
  if (thread.joinable()) thread.join();
}

ProgramStart::QtStarted::QtStarted(const FontConfiguration&, int& argc, char** argv) : application(argc, argv) {}

ProgramStart::DesktopNameBack::DesktopNameBack(const QtStarted&, FontConfiguration& fonts,
                                               EnvironmentReadyForQt& environment) {
  // FcInit may still be reading the environment, which the reset below changes.
  fonts.Wait();
  environment.looksOfItsOwn.reset();
}

ProgramStart::SoundHelperReady::SoundHelperReady(const DesktopNameBack&, SoundHelperStarted& helper) { helper.Wait(); }

ProgramStart::ProgramStart(int& argc, char** argv)
    : environment_(soundHelper_),
      fontConfiguration_(environment_),
      qt_(fontConfiguration_, argc, argv),
      desktopNameBack_(qt_, fontConfiguration_, environment_),
      soundHelperReady_(desktopNameBack_, soundHelper_),
      window_(qt_.application) {}
