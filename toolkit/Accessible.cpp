#include "toolkit/Accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAbstractButton>
#include <QVariant>
#include <QWidget>

#include "toolkit/Application.h"
#include "toolkit/TBanner.h"
#include "toolkit/TBitBtn.h"
#include "toolkit/TForm.h"
#include "toolkit/Text.h"

namespace {

// A form without a minimise button has a dialog's frame; a screen reader then says "dialog".
class FormAccessible : public QAccessibleWidget {
 public:
  explicit FormAccessible(TForm* form) : QAccessibleWidget(form, QAccessible::Window) {}

  QAccessible::Role role() const override {
    return widget()->windowFlags().testFlag(Qt::WindowMinimizeButtonHint) ? QAccessible::Window : QAccessible::Dialog;
  }
};

// What was last announced on a control, said after its name while it has the focus.
constexpr const char* kAnnouncement = "lumioAnnouncement";

// Only while the control has its window's focus: one it has left is described by its hint.
QString AnnouncementOn(const QWidget* widget) {
  if (widget->window()->focusWidget() != widget) return {};
  return widget->property(kAnnouncement).toString();
}

// A picture button: a push button named by its hint (and what was last announced, while it has
// the focus), pressed by its action.
class ButtonAccessible : public QAccessibleWidget {
 public:
  explicit ButtonAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

  QString text(QAccessible::Text kind) const override {
    QString own = QAccessibleWidget::text(kind);
    if (kind != QAccessible::Name || AnnouncementOn(widget()).isEmpty()) return own;
    return own + QString::fromUtf8(", ") + AnnouncementOn(widget());
  }
  QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }
  void doAction(const QString& action) override {
    if (action == pressAction()) {
      if (widget()->isEnabled()) static_cast<QAbstractButton*>(widget())->click();
      return;
    }
    QAccessibleWidget::doAction(action);
  }
};

// The banner's text through the text interface, so that its changes reach a reader as text
// changes; it has no caret and no selection.
class BannerAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  // Both bases name a text(): the widget's for its name and description, the interface's for a range.
  using QAccessibleWidget::text;
  explicit BannerAccessible(TBanner* banner) : QAccessibleWidget(banner, QAccessible::StatusBar) {}

  // Qt reaches the text interface only through this cast. It is the second base, at its own
  // address inside the object, so returning plain this as void* would hand out a wrong pointer.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }

  // The hint, and what the band switches: whether the sound is on now; or what was last
  // announced while it has the focus.
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name && !AnnouncementOn(widget()).isEmpty()) {
      return QAccessibleWidget::text(kind) + QString::fromUtf8(", ") + AnnouncementOn(widget());
    }
    if (kind != QAccessible::Description || !Banner()->DescribeState) return QAccessibleWidget::text(kind);
    return Banner()->toolTip() + QString::fromUtf8(", ") + Banner()->DescribeState();
  }

  void doAction(const QString& action) override {
    if (action != pressAction()) {
      QAccessibleWidget::doAction(action);
      return;
    }
    // Calling an empty function inside Dispatch would raise bad_function_call and bring up an
    // error box, hence the check.
    if (Banner()->OnClick) App().Dispatch(Banner()->OnClick);
  }

  // QAccessibleTextInterface
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  // The end is exclusive: text(2, 5) takes three characters from index 2.
  QString text(int start, int end) const override { return Shown().mid(start, end - start); }
  int characterCount() const override { return int(Shown().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  TBanner* Banner() const { return static_cast<TBanner*>(widget()); }
  QString Shown() const { return ToQString(Banner()->ScrollText()); }
};

// TBanner has no meta object of its own, so both are told apart by their type.
QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (auto* banner = dynamic_cast<TBanner*>(object)) return new BannerAccessible(banner);
  if (auto* button = dynamic_cast<TBitBtn*>(object)) return new ButtonAccessible(button);
  if (auto* form = dynamic_cast<TForm*>(object)) return new FormAccessible(form);
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
}

void TellNewBannerText(TBanner* banner, const QString& before, const QString& now) {
  banner->setAccessibleName(now);
  if (!QAccessible::isActive()) return;
  QAccessibleTextUpdateEvent changed(banner, 0, before, now);
  QAccessible::updateAccessibility(&changed);
  Announce(banner->window(), now);
}

void Announce(QWidget* window, const QString& text) {
  if (!window || !QAccessible::isActive()) return;
  QWidget* focused = window->focusWidget();
  if (!focused || !(dynamic_cast<TBitBtn*>(focused) || dynamic_cast<TBanner*>(focused))) return;
  // The banner's trailing dots and spaces only make a reader say "dot" five times.
  QString said = text;
  while (!said.isEmpty() && (said.back() == u'.' || said.back() == u' ')) said.chop(1);
  if (said.isEmpty()) return;
  // The banner says its new text by its own name already.
  if (dynamic_cast<TBanner*>(focused) && said == text) return;
  focused->setProperty(kAnnouncement, said);
  QAccessibleEvent renamed(focused, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&renamed);
}

void ForgetAnnouncement(QWidget* control) {
  // Once the focus has gone on, the control is described by its hint again.
  if (control->property(kAnnouncement).toString().isEmpty()) return;
  control->setProperty(kAnnouncement, QVariant());
  // Told after the focus has gone on, so that a reader hears of it for a control it has left
  // and says nothing; a reader's cache is then up to date for the next visit.
  QMetaObject::invokeMethod(
      control,
      [control] {
        if (!QAccessible::isActive()) return;
        QAccessibleEvent renamed(control, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
      },
      Qt::QueuedConnection);
}
