#pragma once
// The fixed folder that holds the save file, found again by every run.
#include <string>

// The fixed folder of the save file: $XDG_DATA_HOME/TAVEN, or ~/.local/share/TAVEN, the home
// folder taken from the system when HOME is unset, empty or not an absolute path.
std::string DataFolderPath();

enum class DataFolderCaller { ProgramStart, NewBabyDialog };
// Makes sure the data folder exists and is private (the player's own, mode 0700); raises
// EInOutError when it cannot be made and EUnsafePlace when it is someone else's or others may
// write into it; each error names the folder it is about. The current folder is never changed,
// whoever calls.
void EnsureDataFolder(DataFolderCaller caller);
// Why the data folder itself is refused, in the refusal's words; empty when it is not.
std::string DataFolderRefusal();
