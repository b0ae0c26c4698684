#include "game/SaveFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "game/BabyState.h"
#include "game/DataFolder.h"
#include "files/Errors.h"
#include "files/PrivateFiles.h"

std::string SaveFilePath() { return DataFolderPath() + "/Lumio.Lst"; }

// The bytes are cut into lines as they are read, so that a line without end is refused after its
// 4096th byte and a Ctrl-Z stops the reading, however long the file is.
void LoadLines(TOutline& list, const std::string& path) {
  // Only an ordinary file is read: a FIFO would block the open or the first read for ever, and a
  // device can deliver bytes without end.
  FileHandle file = OpenOwnFileForReading(path);
  if (!file.Valid()) throw EFOpenError("Cannot open file " + path);
  SaveLineReader reader(list);
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(file.Get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw EStreamError("Stream read error");
    }
    if (count == 0 || !reader.Take(std::string_view(buffer, static_cast<std::size_t>(count)))) break;
  }
  reader.Finish();
}

namespace {
std::function<void()> beforeWritingLines;
}  // namespace

void SetBeforeWritingLines(std::function<void()> check) { beforeWritingLines = std::move(check); }

void WriteLines(const TOutline& list, const std::string& path) {
  if (beforeWritingLines) beforeWritingLines();
  switch (ReplaceFileWhole(path, SaveBytes(list))) {
    case Replaced::Done: return;
    case Replaced::CannotCreate: throw EFCreateError("Cannot create file " + path);
    case Replaced::CannotWrite: throw EWriteError("Stream write error");
  }
}

void RemoveLeftoverSaveFiles() { RemoveLeftoverTemporaryFiles(SaveFilePath()); }

bool SaveFileExists() {
  // Found exactly as the loader finds it, so that existing and loadable never disagree, also
  // where the whole path would be too long to name at once.
  const std::optional<FilePlace> place = FindOwnFilePlace(SaveFilePath());
  return place && place->exists;
}

namespace {
const TOutline* newBabyList = nullptr;
}  // namespace

void SetNewBabyList(const TOutline* list) { newBabyList = list; }

void ReadSaveLines(TOutline& lines, TBabyState& baby, int lastLine) {
  try {
    LoadLines(lines, SaveFilePath());
  } catch (const EUnsafePlace&) {
    // A new baby named where nothing may be written was never written: it comes from the dialog.
    if (baby.LoadPending != Text("Yes") || !newBabyList) throw;
    lines = *newBabyList;
  }

  static const Text kDefaultName = Big5("寶寶");
  struct Number {
    std::int16_t* field;
    std::size_t keptBytes;
  };
  const Number numbers[] = {
      {&baby.AgeTicks, 5}, {&baby.Health, 3}, {&baby.Food, 3}, {&baby.Comfort, 3}, {&baby.Satisfaction, 3}};
  // Each line is stored before the next is read, so a failure keeps the earlier lines' values.
  for (int k = 1; k <= lastLine; ++k) {
    if (k <= 5) {
      *numbers[k - 1].field = ReadInteger(lines.Line(k).Left(numbers[k - 1].keptBytes));
    } else if (k == 6) {
      baby.BabyName = lines.Line(6).Left(8);
    } else if (k == 7) {
      baby.SpeedSetting = lines.Line(7).Left(6);
    }
  }
  // Only once every line is in: a load that fails on line 7 keeps the name as it was read.
  if (baby.BabyName.Length() < 2) baby.BabyName = kDefaultName;
}
