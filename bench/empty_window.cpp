// The baseline for the idle benchmark: an empty Qt window of the same client size as Lumio's.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("empty");
  window.setFixedSize(175, 160);
  window.show();
  return app.exec();
}
