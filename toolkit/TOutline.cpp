/*
 * Stores the lines in a vector counted from 0 while callers count from 1; ItemAt makes the range
 * check for Line and SetLine too.
 */
#include "toolkit/TOutline.h"

#include "files/Errors.h"

TOutline::TOutline(std::initializer_list<const char*> topLevelTexts) {
  for (const char* text : topLevelTexts) Add(Text(text));
}

const TOutline::Item& TOutline::ItemAt(int k) const {
  if (k < 1 || k > Count()) throw EOutlineError("Outline index not found");
  return items_[k - 1];
}

Text TOutline::Line(int k) const {
  const Item& item = ItemAt(k);
  // At depth 3 two TABs come first, and they count towards the 255 bytes.
  return Text(std::string(item.depth - 1, '\t') + item.text.Bytes());
}

void TOutline::SetLine(int k, const Text& text) {
  ItemAt(k);
  items_[k - 1].text = text;
}
