#include "diary/BabyMenu.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

#include "diary/DiaryWindow.h"

namespace diary {

namespace {

QPointer<QMenu> menu;

class MenuOpener : public QObject {
 public:
  MenuOpener(QWidget* baby, std::function<void(QMenu&)> moreEntries)
      : QObject(baby), baby_(baby), moreEntries_(std::move(moreEntries)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ContextMenu) {
      auto* asked = static_cast<QContextMenuEvent*>(event);
      // A right click counts on the picture only; the menu key anywhere in its window.
      if (asked->reason() == QContextMenuEvent::Mouse && watched != baby_) return false;
      Open(asked->reason() == QContextMenuEvent::Mouse ? asked->globalPos() : AtTheBaby(),
           asked->reason() != QContextMenuEvent::Mouse);
      return true;
    }
    // The key comes up to the window when the focused button has no use for it.
    if (event->type() == QEvent::KeyPress && watched == baby_->window() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Menu) {
      Open(AtTheBaby(), true);
      return true;
    }
    return false;
  }

 private:
  QPoint AtTheBaby() const { return baby_->mapToGlobal(baby_->rect().center()); }

  // Opened from the keyboard, the first entry is the one Return takes.
  void Open(QPoint at, bool byKey) {
    if (!menu) {
      QWidget* window = baby_->window();
      menu = new QMenu(window);
      menu->setAccessibleName(QString::fromUtf8("寶寶的選單"));
      menu->addAction(QString::fromUtf8("寶寶日記"), [] { OpenDiaryWindow(); });
      menu->addAction(QString::fromUtf8("關於 Lumio"), [window] { ShowAbout(window); });
      if (moreEntries_) moreEntries_(*menu);
    }
    // Not exec(): no loop of the menu's own, the game goes on exactly as before while it is open.
    menu->popup(at);
    if (byKey && !menu->actions().isEmpty()) menu->setActiveAction(menu->actions().first());
  }

  QWidget* baby_;
  std::function<void(QMenu&)> moreEntries_;
};

}  // namespace

void AttachBabyMenu(QWidget* baby, std::function<void(QMenu&)> moreEntries) {
  auto* opener = new MenuOpener(baby, std::move(moreEntries));
  baby->installEventFilter(opener);
  baby->window()->installEventFilter(opener);
}

QMenu* BabyMenu() { return menu; }

}  // namespace diary
