#include "toolkit/TGraphicControl.h"

#include "toolkit/TForm.h"

TGraphicControl::TGraphicControl(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TColor TGraphicControl::Color() const {
  if (color_ >= 0) return color_;
  if (auto* form = qobject_cast<const TForm*>(window())) return form->Color();
  return clWhite;
}
