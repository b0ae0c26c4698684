#pragma once
// The small menu on the baby's picture: a right click on it, or the menu key while its window has
// the focus. Its two entries open the diary and the About box; everything else in the window
// stays as it is. The menu itself is made when first asked for.
class QMenu;
class QWidget;

namespace diary {

void AttachBabyMenu(QWidget* baby);
// The menu, once it has been made (for tests); nullptr before.
QMenu* BabyMenu();

}  // namespace diary
