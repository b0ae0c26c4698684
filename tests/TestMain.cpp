#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "toolkit/Application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  App().SetTitleFromExecutable("/usr/games/Lumio");
  return RUN_ALL_TESTS();
}
