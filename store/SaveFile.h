#pragma once
// The save file: seven Big5 lines ended by CR LF, read into and written from a line list.
#include <cstdint>
#include <string>

#include "toolkit/TOutline.h"

// The data folder's "Lumio.Lst".
std::string SaveFilePath();

// Replaces the list's content with the lines of the file at path. Only an ordinary file is read
// (a link to one too): anything else is an open error, so a FIFO or a device never blocks.
// Raises EFOpenError, EStreamError "Line too long" and EOutlineError "File load error".
void LoadLines(TOutline& list, const std::string& path);
// Writes every item of the list to path, replacing the file as a whole: a failed write leaves
// the earlier file untouched. Only an ordinary file is replaced, also through a link; anything
// else in its place is left alone with EFCreateError. Raises EFCreateError and EWriteError.
void WriteLines(const TOutline& list, const std::string& path);
// Removes the temporary files that saves cut short by a kill left beside the save file.
void RemoveLeftoverSaveFiles();
// Whether the save file exists as an ordinary file.
bool SaveFileExists();

// The strict integer conversion of a kept line: leading spaces, one sign, decimal digits or
// "$" and hex digits, nothing after, within 32 bits; the low 16 bits are kept.
// Raises EConvertError "'<text>' is not a valid integer value".
std::int16_t ReadInteger(const Text& kept);

// Loads the main window's list from the save file and stores lines 1 .. lastLine (6 or 7) into
// BabyState one by one: age, the four needs, the name (shorter than 2 bytes becomes "寶寶") and the speed.
void ReadSaveLines(int lastLine);
