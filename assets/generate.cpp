// lumio-assets <folder>: draws every picture and synthesises every sound into folder, and the
// application icon into folder/icons.
// lumio-assets --source <file.cpp>: writes the C++ source of the pictures compiled into the program.
#include <QGuiApplication>
#include <cstdio>
#include <cstring>

#include "Art.h"

int main(int argc, char** argv) {
  const bool source = argc == 3 && std::strcmp(argv[1], "--source") == 0;
  if (argc != 2 && !source) {
    std::fprintf(stderr, "usage: lumio-assets <folder>\n       lumio-assets --source <file.cpp>\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  QString error;
  bool written;
  if (source) {
    written = art::WritePictureSource(QString::fromLocal8Bit(argv[2]), &error);
  } else {
    const QString folder = QString::fromLocal8Bit(argv[1]);
    written = art::WriteAll(folder, &error) && art::WriteIcons(folder, &error);
  }
  if (!written) {
    std::fprintf(stderr, "lumio-assets: %s\n", qPrintable(error));
    return 1;
  }
  return 0;
}
