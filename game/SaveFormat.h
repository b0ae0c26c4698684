#pragma once
// The save file's format: seven Big5 lines ended by CR LF, read into and written from a line list.
// Plain C++ on the line list and Big5 text, with no file, window or record of the game: the fuzz
// target and the format's tests use it alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/TOutline.h"

// The reading rules, fed with a file's bytes piece by piece: the list starts empty and gets each
// line as soon as it has ended. Take raises EStreamError "Line too long" and EOutlineError
// "File load error" at the byte that breaks the rule, and returns false once a Ctrl-Z has ended
// the text; Finish ends the last line at the end of the file.
class SaveLineReader {
 public:
  explicit SaveLineReader(TOutline& list);
  bool Take(std::string_view bytes);
  void Finish();

 private:
  void EndLine();

  TOutline& list_;
  std::string line_;            // the first 255 bytes of the line being read
  std::size_t lineLength_ = 0;  // all its bytes so far
  bool lineOpen_ = false;       // bytes or a line end have come since the last line was added
  bool afterCr_ = false;        // an LF right after a CR belongs to the same line end
  bool ended_ = false;
};

// The file's bytes for the list: each item as (depth - 1) TABs, its text and CR LF.
std::string SaveBytes(const TOutline& list);
// The strict integer conversion of a kept line: leading spaces, one sign, decimal digits or
// "$" and hex digits, nothing after, within 32 bits; the low 16 bits are kept.
// Raises EConvertError "'<text>' is not a valid integer value".
std::int16_t ReadInteger(const Text& kept);
