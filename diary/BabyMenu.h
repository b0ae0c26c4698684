#pragma once
#include <functional>

// The small menu on the baby's picture: a right click on it, or the menu key while its window has
// the focus. Its two entries open the diary and the About box; everything else in the window
// stays as it is. The menu itself is made when first asked for.
class QMenu;
class QWidget;

namespace diary {

// moreEntries adds what else the window offers, below the diary's two, when the menu is made.
void AttachBabyMenu(QWidget* baby, std::function<void(QMenu& menu)> moreEntries = {});
// The menu, once it has been made (for tests); nullptr before.
QMenu* BabyMenu();

}  // namespace diary
