// A reference for the idle benchmark: a window of Lumio's size that shows one Chinese text in
// the banner's face on the banner's band, and does nothing else.
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

#include <cstring>

// With --text-first its text is laid out before the window is shown, as a window does that maps
// with its text drawn (Lumio's banner): without it Qt finds the font only when it first paints,
// after the map, so its exec-to-mapped time leaves the font's finding out.
int main(int argc, char** argv) {
  const bool textFirst = argc > 1 && std::strcmp(argv[1], "--text-first") == 0;
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("label");
  window.setFixedSize(175, 160);
  QLabel label(QString::fromUtf8("幸福的母親,正準備迎接新生命的來臨......    "), &window);
  QFont font;
  font.setFamilies({"AR PL UMing TW", "Noto Serif CJK TC", "Noto Sans CJK TC"});
  font.setPixelSize(16);
  font.setBold(true);
  label.setFont(font);
  label.setAutoFillBackground(true);
  label.setStyleSheet("background: #0000ff; color: #ffffff;");
  label.setGeometry(0, 140, 177, 20);
  if (textFirst) (void)QFontMetrics(font).horizontalAdvance(label.text());
  window.show();
  return app.exec();
}
