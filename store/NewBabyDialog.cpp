#include "store/NewBabyDialog.h"

#include <QApplication>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include "game/BabyState.h"
#include "game/DataFolder.h"
#include "game/DiaryHooks.h"
#include "game/SaveFile.h"
#include "toolkit/Application.h"
#include "files/PrivateFiles.h"

TForm2* Form2 = nullptr;

namespace {

constexpr int kClientWidth = 186;
constexpr int kClientHeight = 169;

// Typed leading blanks would make the written name unreadable: three give "File load error"
// on the next load, one or two turn into a TAB.
QString WithoutLeadingBlanks(const QString& typed) {
  qsizetype start = 0;
  while (start < typed.size() && (typed[start] == u' ' || typed[start] == u'\t')) ++start;
  return typed.mid(start);
}

}  // namespace

TForm2::TForm2() : Outline1{"1", "55", "55", "55", "55", "Baby", "Normal"} {
  SetNewBabyList(&Outline1);
  SetCaption(QString::fromUtf8("輸入寶寶的乳名"));
  SetClientSize(kClientWidth, kClientHeight);
  QFont font = QApplication::font();
  font.setPixelSize(13);
  setFont(font);

  Edit1 = new QLineEdit(this);
  Edit1->setGeometry(33, 15, 121, 24);
  Edit1->setText(QStringLiteral("Baby"));
  Edit1->setAccessibleName(QString::fromUtf8("寶寶的乳名"));

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setGeometry(49, 115, 89, 33);
  // Enter in the name field must not press OK.
  Button1->setAutoDefault(false);
  Button1->setDefault(false);

  GroupBox1 = new QGroupBox(QString::fromUtf8("執行速度"), this);
  GroupBox1->setGeometry(9, 48, 168, 57);
  RadioButton1 = new QRadioButton(QString::fromUtf8("快"), GroupBox1);
  RadioButton1->setGeometry(12, 28, 45, 17);
  RadioButton2 = new QRadioButton(QString::fromUtf8("中"), GroupBox1);
  RadioButton2->setGeometry(68, 28, 45, 17);
  RadioButton2->setChecked(true);
  RadioButton3 = new QRadioButton(QString::fromUtf8("慢"), GroupBox1);
  RadioButton3->setGeometry(124, 28, 37, 17);

  setTabOrder(Edit1, Button1);
  setTabOrder(Button1, RadioButton1);
  setTabOrder(RadioButton1, RadioButton2);
  setTabOrder(RadioButton2, RadioButton3);

  connect(Button1, &QPushButton::clicked, this, [this] { App().Dispatch([this] { Button1Click(Button1); }); });
  // toggled(true) comes for a choice by mouse and by keyboard (arrows or space) alike.
  auto onChosen = [this](QRadioButton* button, void (TForm2::*handler)(QObject*)) {
    connect(button, &QRadioButton::toggled, this, [this, button, handler](bool checked) {
      if (checked) App().Dispatch([this, button, handler] { (this->*handler)(button); });
    });
  };
  onChosen(RadioButton1, &TForm2::RadioButton1Click);
  onChosen(RadioButton2, &TForm2::RadioButton2Click);
  onChosen(RadioButton3, &TForm2::RadioButton3Click);
}

void TForm2::showEvent(QShowEvent* event) {
  const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
  if (shownOn) {
    const QRect area = shownOn->geometry();
    const QSize outer = frameGeometry().size();
    SetPosition(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
  }
  TForm::showEvent(event);
}

void TForm2::RadioButton1Click(QObject*) { Outline1.SetLine(7, Text("Fast")); }
void TForm2::RadioButton2Click(QObject*) { Outline1.SetLine(7, Text("Normal")); }
void TForm2::RadioButton3Click(QObject*) { Outline1.SetLine(7, Text("Slow")); }

void TForm2::WriteNewBaby() {
  try {
    EnsureDataFolder();
    Outline1.SetLine(6, FromQString(WithoutLeadingBlanks(Edit1->text())));
    WriteLines(Outline1, SaveFilePath());
  } catch (const EUnsafePlace&) {
    // A refused place was told before the dialog came: the baby plays unsaved, from this list.
    Outline1.SetLine(6, FromQString(WithoutLeadingBlanks(Edit1->text())));
    return;
  }
  diary::BabyBorn(Outline1);
}

void TForm2::Button1Click(QObject*) {
  WriteNewBaby();
  answered_ = true;
  close();
}

void TForm2::closeEvent(QCloseEvent* event) {
  // Without a file the first tick would find no baby and report it every 15 seconds. A save the
  // player declined stays as it is: the first tick goes on with that baby. When the write fails
  // the report says so and the dialog still closes: a player must never be kept in it.
  if (!answered_ && isVisible() && !SaveFileExists()) App().Dispatch([this] { WriteNewBaby(); });
  answered_ = false;
  TForm::closeEvent(event);
}

TForm2::~TForm2() { SetNewBabyList(nullptr); }
