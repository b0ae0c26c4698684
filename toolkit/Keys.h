#pragma once
// Keys as forms see them: a virtual-key code and the set of Shift, Alt and Ctrl held.
#include <QKeyEvent>

inline constexpr int vkF10 = 121;

struct TShiftState {
  bool Shift = false;
  bool Alt = false;
  bool Ctrl = false;
  friend bool operator==(const TShiftState&, const TShiftState&) = default;
};

// The virtual-key code of a Qt key: letters and digits by their upper-case character, F1 .. F24
// from 112, the usual editing and moving keys; 0 for a key that has none.
int VirtualKeyCode(int qtKey);
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers);
