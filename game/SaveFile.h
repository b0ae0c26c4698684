#pragma once
// The save file: seven Big5 lines ended by CR LF, read into and written from a line list.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "game/SaveFormat.h"
#include "toolkit/TOutline.h"

// The data folder's "Lumio.Lst".
std::string SaveFilePath();

// Replaces the list's content with the lines of the file at path. Only an ordinary file of the
// player's own is read (through a link of theirs too), in a folder nobody else may write into:
// anything else is an open error, so a FIFO or a device never blocks, or EUnsafePlace.
// Raises EFOpenError, EStreamError "Line too long" and EOutlineError "File load error" (also
// for a file of more than 16380 lines).
void LoadLines(TOutline& list, const std::string& path);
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

// Loads the list (the main window's) from the save file and stores lines 1 .. lastLine (6 or 7)
// into the record one by one: age, the four needs, the name (shorter than 2 bytes becomes "寶寶")
// and the speed. A new baby pending in a refused place, which the dialog could not write, comes
// from the dialog's list instead, which the dialog names with SetNewBabyList (nullptr: none).
struct TBabyState;
void ReadSaveLines(TOutline& lines, TBabyState& baby, int lastLine);
void SetNewBabyList(const TOutline* list);
