// The program's start beside Qt's, in a process of its own: it makes the one application object.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ProgramStart.h"
#include "toolkit/Application.h"

extern char** environ;

namespace {

std::vector<std::string> Environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

// Where the entry of name is in the environment, or -1.
int Place(const std::string& name) {
  const std::vector<std::string> entries = Environment();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].rfind(name + "=", 0) == 0) return static_cast<int>(i);
  }
  return -1;
}

// Before Qt starts, the startup id is put last in the environment; once Qt has started, the
// desktop's name hidden from it is back; and the start sound's helper has been started before
// the window is made, however long starting it takes.
TEST(ProgramStart, PreparesTheEnvironmentAndWaitsForTheHelper) {
  setenv("DESKTOP_STARTUP_ID", "menu-7_TIME99", 1);
  setenv("LUMIO_SET_AFTER_THE_ID", "1", 1);
  setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
  setenv("DESKTOP_SESSION", "gnome", 1);
  ASSERT_LT(Place("DESKTOP_STARTUP_ID"), Place("LUMIO_SET_AFTER_THE_ID"));
  std::atomic<bool> helperStarted = false;
  App().SetAudioPreparation([&helperStarted] {
    usleep(300000);
    helperStarted = true;
  });
  int argc = 1;
  char name[] = "Lumio";
  char* argv[] = {name, nullptr};
  {
    ProgramStart start(argc, argv);
    EXPECT_TRUE(helperStarted) << "the window would be made before the helper was started";
    EXPECT_GT(Place("DESKTOP_STARTUP_ID"), Place("LUMIO_SET_AFTER_THE_ID")) << "the startup id was not put last";
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const char* session = std::getenv("DESKTOP_SESSION");
    EXPECT_STREQ(desktop ? desktop : "(unset)", "GNOME") << "the desktop's name was not put back";
    EXPECT_STREQ(session ? session : "(unset)", "gnome");
    EXPECT_FALSE(start.ApplicationFontFamily().isEmpty());
  }
  App().SetAudioPreparation(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return RUN_ALL_TESTS();
}
