#include <string>

#include "app/BabyState.h"
#include "app/MainWindow.h"
#include "app/PlayerOutput.h"
#include "diary/Diary.h"
#include "store/SaveFile.h"

// BitBtn5, 存檔: writes the baby to the save file.
void TForm1::BitBtn5Click(QObject*) {
  static const Text kSavingBefore = Big5("已將");
  static const Text kSavingAfter = Big5("目前資料存入...   ");
  // Said first, so that it shows even when the writing fails.
  Say(kSavingBefore + BabyState.BabyName + kSavingAfter);

  const std::int16_t numbers[] = {BabyState.AgeTicks, BabyState.Health, BabyState.Food, BabyState.Comfort,
                                  BabyState.Satisfaction};
  for (int k = 1; k <= 5; ++k) Outline1.SetLine(k, Text(std::to_string(numbers[k - 1])));
  Outline1.SetLine(6, BabyState.BabyName);
  WriteLines(Outline1, SaveFilePath());
  diary::Saved();
}
