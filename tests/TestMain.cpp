#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <cstdlib>

#include "audio/SoundPlayer.h"
#include "toolkit/Application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The rights the tests' files and folders get do not depend on the caller's umask.
  umask(022);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  App().SetTitleFromExecutable("/usr/games/Lumio");
  UseSoundPlayer();
  return RUN_ALL_TESTS();
}
