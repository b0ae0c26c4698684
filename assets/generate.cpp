// lumio-assets <folder>: draws every picture and synthesises every sound into folder, and the
// application icon into folder/icons.
#include <QGuiApplication>
#include <cstdio>

#include "Art.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lumio-assets <folder>\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  QString error;
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!art::WriteAll(folder, &error) || !art::WriteIcons(folder, &error)) {
    std::fprintf(stderr, "lumio-assets: %s\n", qPrintable(error));
    return 1;
  }
  return 0;
}
