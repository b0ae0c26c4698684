#pragma once
// The new-baby dialog: the baby's name and the speed at which its needs fall.
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "toolkit/TForm.h"
#include "toolkit/TOutline.h"

class TForm2 : public TForm {
 public:
  TForm2();
  ~TForm2() override;

  QLineEdit* Edit1;
  QPushButton* Button1;
  TOutline Outline1;
  QGroupBox* GroupBox1;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QRadioButton* RadioButton3;

  void Button1Click(QObject* sender);
  void RadioButton1Click(QObject* sender);
  void RadioButton2Click(QObject* sender);
  void RadioButton3Click(QObject* sender);

  // Writes the baby the dialog shows, with its name and speed, as the save file.
  void WriteNewBaby();

 protected:
  // Centred on the screen each time it is shown.
  void showEvent(QShowEvent* event) override;
  // Closing by the close box or Alt+F4 answers the dialog as OK does when there is no save file.
  void closeEvent(QCloseEvent* event) override;

 private:
  bool answered_ = false;  // OK has written the file for this closing
};

extern TForm2* Form2;
