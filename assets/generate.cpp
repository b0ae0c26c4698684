// lumio-assets <folder>: draws every picture and synthesises every sound into folder.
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
  if (!art::WriteAll(QString::fromLocal8Bit(argv[1]), &error)) {
    std::fprintf(stderr, "lumio-assets: %s\n", qPrintable(error));
    return 1;
  }
  return 0;
}
