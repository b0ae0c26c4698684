#pragma once
// The save file: seven Big5 lines ended by CR LF, read into and written from a line list.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "toolkit/TOutline.h"

// The data folder's "Lumio.Lst".
std::string SaveFilePath();

// Replaces the list's content with the lines of the file at path. Only an ordinary file of the
// player's own is read (through a link of theirs too), in a folder nobody else may write into:
// anything else is an open error, so a FIFO or a device never blocks, or EUnsafePlace.
// Raises EFOpenError, EStreamError "Line too long" and EOutlineError "File load error" (also
// for a file of more than 16380 lines).
void LoadLines(TOutline& list, const std::string& path);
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
  std::string line_;           // the first 255 bytes of the line being read
  std::size_t lineLength_ = 0; // all its bytes so far
  bool lineOpen_ = false;      // bytes or a line end have come since the last line was added
  bool afterCr_ = false;       // an LF right after a CR belongs to the same line end
  bool ended_ = false;
};

// The file's bytes for the list: each item as (depth - 1) TABs, its text and CR LF.
std::string SaveBytes(const TOutline& list);
// Writes every item of the list to path, replacing the file as a whole: a failed write leaves
// the earlier file untouched. Only an ordinary file is replaced, also through a link; anything
// else in its place is left alone with EFCreateError. Raises EFCreateError, EWriteError and,
// for a place someone else owns or may write into, EUnsafePlace.
void WriteLines(const TOutline& list, const std::string& path);
// Runs before every write of WriteLines and may raise to refuse it: the program takes its
// single-instance lock there when the data folder could not be locked at start. Empty: none.
void SetBeforeWritingLines(std::function<void()> check);
// Removes the temporary files that saves cut short by a kill left in the folder the save is
// written into, and nothing else.
void RemoveLeftoverSaveFiles();
// Whether the save file exists as an ordinary file that LoadLines would open. Raises
// EUnsafePlace when it is in a place that is refused.
bool SaveFileExists();

// The strict integer conversion of a kept line: leading spaces, one sign, decimal digits or
// "$" and hex digits, nothing after, within 32 bits; the low 16 bits are kept.
// Raises EConvertError "'<text>' is not a valid integer value".
std::int16_t ReadInteger(const Text& kept);

// Loads the main window's list from the save file and stores lines 1 .. lastLine (6 or 7) into
// BabyState one by one: age, the four needs, the name (shorter than 2 bytes becomes "寶寶") and the speed.
// A new baby pending in a refused place, which the dialog could not write, comes from the dialog's list.
// A new baby waiting for its first tick is read from the new-baby dialog's list when its place
// refused the save: the dialog names its list here (nullptr: none).
void ReadSaveLines(int lastLine);
void SetNewBabyList(const TOutline* list);
