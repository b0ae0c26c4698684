#include "toolkit/Accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "toolkit/Application.h"
#include "toolkit/TBanner.h"

namespace {

class BannerAccessible : public QAccessibleWidget {
 public:
  explicit BannerAccessible(TBanner* banner) : QAccessibleWidget(banner, QAccessible::StaticText) {}

  QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }

  void doAction(const QString& action) override {
    if (action != pressAction()) {
      QAccessibleWidget::doAction(action);
      return;
    }
    auto* banner = static_cast<TBanner*>(widget());
    if (banner->OnClick) App().Dispatch(banner->OnClick);
  }
};

// TBanner has no meta object of its own, so it is told apart by its type.
QAccessibleInterface* BannerFactory(const QString&, QObject* object) {
  if (auto* banner = dynamic_cast<TBanner*>(object)) return new BannerAccessible(banner);
  return nullptr;
}

}  // namespace

void InstallBannerAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(BannerFactory);
    return true;
  }();
  (void)installed;
}
