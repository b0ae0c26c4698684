#include "toolkit/Accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "toolkit/Application.h"
#include "toolkit/TBanner.h"
#include "toolkit/TForm.h"
#include "toolkit/Text.h"

namespace {

// A form without a minimise button has a dialog's frame; a screen reader then says "dialog".
class FormAccessible : public QAccessibleWidget {
 public:
  explicit FormAccessible(TForm* form) : QAccessibleWidget(form, QAccessible::Window) {}

  QAccessible::Role role() const override {
    return widget()->windowFlags().testFlag(Qt::WindowMinimizeButtonHint) ? QAccessible::Window
                                                                           : QAccessible::Dialog;
  }
};

// The banner's text through the text interface, so that its changes reach a reader as text
// changes; it has no caret and no selection.
class BannerAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  // Both bases name a text(): the widget's for its name and description, the interface's for a range.
  using QAccessibleWidget::text;
  explicit BannerAccessible(TBanner* banner) : QAccessibleWidget(banner, QAccessible::StatusBar) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }

  void doAction(const QString& action) override {
    if (action != pressAction()) {
      QAccessibleWidget::doAction(action);
      return;
    }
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
}
