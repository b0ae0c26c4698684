#pragma once
// The fixed folder that holds the save file, found again by every run.
#include <string>

// The fixed folder of the save file: $XDG_DATA_HOME/TAVEN, or ~/.local/share/TAVEN.
std::string DataFolderPath();

enum class DataFolderCaller { ProgramStart, NewBabyDialog };
// Makes sure the data folder exists and is private (the player's own, mode 0700); raises
// EInOutError when it cannot be made and EUnsafePlace when it is someone else's or others may
// write into it. The current folder is never changed, whoever calls.
void EnsureDataFolder(DataFolderCaller caller);
