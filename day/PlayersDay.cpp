/*
 * Wires the babysitter, the lock watch, the window scale and the remembered choices to the main
 * window and the baby's menu. AttachToWindow resets the call and the stay, which outlive a window,
 * installs the event filters, then applies the stored choices. MenuEntries returns a function that
 * fills a menu; its lock and size entries store a changed choice first and then apply it. The menu
 * and lock handlers hold the window in a QPointer because it may be gone when they run.
 */
#include "day/PlayersDay.h"

#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "day/BabyCalls.h"
#include "day/Babysitter.h"
#include "day/ScreenLock.h"
#include "day/Settings.h"
#include "toolkit/TForm.h"
#include "toolkit/WindowSight.h"

namespace day {

namespace {

// A click on the baby while the babysitter has it brings it back.
class BackOnClick : public QObject {
 public:
  explicit BackOnClick(TForm1& form) : QObject(form.Animated1), form_(&form) {}
  bool eventFilter(QObject*, QEvent* event) override {
    // Anything but a left press during a stay goes on to the picture as usual; the press that ends
    // the stay is swallowed.
    if (event->type() != QEvent::MouseButtonPress || !WithBabysitter() || !form_) return false;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
    ComeBack(*form_);
    return true;
  }

 private:
  QPointer<TForm1> form_;
};

// The frame around a window is known once it shows: a larger window is placed again then.
class PlacedWhenShown : public QObject {
 public:
  explicit PlacedWhenShown(TForm1& form) : QObject(&form), form_(form) { form.installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Acts on a Show, then schedules its own deletion, so that later shows leave the window where
    // it is. As a child of the form it does not outlive the reference it holds.
    if (watched == &form_ && event->type() == QEvent::Show) {
      form_.PlaceInCorner();
      deleteLater();
    }
    return false;
  }

 private:
  TForm1& form_;
};

void ApplyWindowScale(TForm1& form, WindowScale scale) {
  // An unchanged scale returns before PlaceInCorner, so choosing the current size does not move
  // the window.
  if (ZoomOf(&form) == Factor(scale)) return;
  form.SetZoom(Factor(scale));
  form.PlaceInCorner();
}

void FollowLockFor(TForm1& form, bool on) {
  if (!on) {
    FollowScreenLock({});
    return;
  }
  QPointer<TForm1> window(&form);
  // If the player had already called the babysitter, the lock changes nothing: LeaveWithBabysitter
  // returns while a stay exists, the stay keeps ByPlayer, and ScreenUnlocked then leaves it
  // running.
  FollowScreenLock([window](bool locked) {
    if (!window) return;
    if (locked) {
      LeaveWithBabysitter(*window, BabysitterCall::ByScreenLock);
    } else {
      ScreenUnlocked(*window);
    }
  });
}

}  // namespace

void AttachToWindow(TForm1& form) {
  ForgetCalls();
  ForgetStay();
  sight::FollowCoverage(&form);
  form.Animated1->installEventFilter(new BackOnClick(form));
  form.Banner1->DescribeState = [] { return QString::fromUtf8(BabyState.SoundOn ? "音效開啟" : "音效關閉"); };
  const Choices choices = ReadChoices();
  ApplyWindowScale(form, choices.scale);
  if (choices.scale != WindowScale::Single && !form.isVisible()) new PlacedWhenShown(form);
  FollowLockFor(form, choices.babysitterWhileLocked);
}

std::function<void(QMenu& menu)> MenuEntries(TForm1& form) {
  QPointer<TForm1> window(&form);
  return [window](QMenu& menu) {
    menu.addSeparator();
    QAction* call = menu.addAction(QString::fromUtf8(kCallBabysitter), [window] {
      if (window) LeaveWithBabysitter(*window);
    });
    QAction* back = menu.addAction(QString::fromUtf8(kBackAgain), [window] {
      if (window) ComeBack(*window);
    });
    QAction* whileLocked = menu.addAction(QString::fromUtf8(kBabysitterWhileLocked));
    whileLocked->setCheckable(true);
    QObject::connect(whileLocked, &QAction::toggled, &menu, [window](bool on) {
      // Read afresh, because KeepChoices writes both choices: an older copy could undo a size
      // chosen since.
      Choices choices = ReadChoices();
      if (choices.babysitterWhileLocked != on) {
        choices.babysitterWhileLocked = on;
        KeepChoices(choices);
      }
      if (window && on != FollowingScreenLock()) FollowLockFor(*window, on);
    });
    QMenu* sizes = menu.addMenu(QString::fromUtf8(kWindowSize));
    auto* group = new QActionGroup(sizes);
    constexpr WindowScale kScales[] = {WindowScale::Single, WindowScale::OneAndHalf, WindowScale::Double};
    for (int i = 0; i < 3; ++i) {
      QAction* size = sizes->addAction(QString::fromUtf8(kSizeNames[i]));
      size->setCheckable(true);
      size->setData(i);
      group->addAction(size);
      const WindowScale scale = kScales[i];
      QObject::connect(size, &QAction::triggered, sizes, [window, scale] {
        Choices choices = ReadChoices();
        if (choices.scale != scale) {
          choices.scale = scale;
          KeepChoices(choices);
        }
        if (window) ApplyWindowScale(*window, scale);
      });
    }
    // What the menu offers follows the moment it opens.
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [window, call, back, whileLocked, group] {
      call->setVisible(!WithBabysitter());
      back->setVisible(WithBabysitter());
      const Choices choices = ReadChoices();
      // Setting the tick would otherwise emit toggled and run the handler above as if the player
      // had chosen. The sizes need no blocker: they listen to triggered, which setChecked does not
      // emit.
      const QSignalBlocker quiet(whileLocked);
      whileLocked->setChecked(choices.babysitterWhileLocked);
      const qreal zoom = ZoomOf(window);
      // Index into kScales: a zoom of 1.5 gives 1, and one that matches neither larger factor
      // gives 0.
      const int shown = zoom == Factor(WindowScale::Double) ? 2 : zoom == Factor(WindowScale::OneAndHalf) ? 1 : 0;
      group->actions()[shown]->setChecked(true);
    });
  };
}

}  // namespace day
