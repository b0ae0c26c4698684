#pragma once
// The diary window (寶寶日記), opened from the baby's menu like the About box. Neither is modal;
// the window is made when first opened and let go when closed, so that a game that never opens it
// carries none of it.
#include <QString>
#include <QWidget>
#include <vector>

#include "diary/AboutBox.h"

class QComboBox;
class QLabel;
class QTabWidget;
class QTableView;

namespace diary {

struct Baby;
class DiaryChart;
class Header;
class SummaryFigure;
class EntryTable;
struct DiaryRead;

class DiaryWindow : public QWidget {
 public:
  DiaryWindow();
  ~DiaryWindow() override;

  // Reads the diary again and shows the baby chosen (the newest at first).
  void Reload();
  DiaryChart* Chart() const { return chart_; }
  QTableView* Table() const { return table_; }
  QComboBox* Babies() const { return babies_; }
  QString Summary() const;
  // The summary's figures as shown: the day, feeds, games won / lost, cries / hard cries, the doctor.
  std::vector<QString> Figures() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowBaby(int index);
  // What the figures cannot show: how the baby's diary ended or began.
  static QString Remarks(const Baby& baby);

  Header* header_;
  QComboBox* babies_;
  QWidget* figures_;
  SummaryFigure* days_;
  SummaryFigure* feeds_;
  SummaryFigure* games_;
  SummaryFigure* cries_;
  SummaryFigure* doctor_;
  QLabel* summary_;
  QLabel* unsaved_;
  QTabWidget* tabs_;
  DiaryChart* chart_;
  QTableView* table_;
  EntryTable* model_;
  struct Held;
  Held* held_;  // the diary as read, and the chosen baby's entries
};

// Opens the diary window, or brings it to the front; returns it.
DiaryWindow* OpenDiaryWindow();
// The open diary window, or nullptr.
DiaryWindow* OpenedDiaryWindow();

}  // namespace diary
