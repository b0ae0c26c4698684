#pragma once
// A hidden list of text lines, each with a depth (1 for the top level). Lines are numbered from 1.
#include <vector>

#include "toolkit/Text.h"

class TOutline {
 public:
  struct Item {
    Text text;
    int depth = 1;
  };

  TOutline() = default;
  explicit TOutline(std::initializer_list<const char*> topLevelTexts);

  int Count() const { return static_cast<int>(items_.size()); }
  // (depth - 1) TABs and the text, cut to 255 bytes. Raises EOutlineError past the end.
  Text Line(int k) const;
  // Replaces the text of line k and keeps its depth. Raises EOutlineError past the end.
  void SetLine(int k, const Text& text);
  const Item& ItemAt(int k) const;

  void Clear() { items_.clear(); }
  void Add(const Text& text, int depth = 1) { items_.push_back({text, depth}); }
  const std::vector<Item>& Items() const { return items_; }

 private:
  std::vector<Item> items_;
};
