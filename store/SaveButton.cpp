#include <string>

#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "game/PlayerOutput.h"
#include "game/DiaryHooks.h"
#include "store/NewBabyDialog.h"
#include "game/SaveFile.h"

// BitBtn5, 存檔: writes the baby to the save file.
void TForm1::BitBtn5Click(QObject*) {
  // Before the start-up sequence has chosen a baby the state holds only start values, and a
  // save would write them over the saved baby.
  if (!BabyChosen) {
    static const Text kNoBabyYet = Big5("還沒有寶寶可以存檔...   ");
    Say(kNoBabyYet);
    return;
  }
  // A new baby is on disk as the dialog wrote it, and its first tick loads it from there: the
  // state still holds the start values or the baby before it.
  if (BabyState.LoadPending == Text("Yes")) {
    // The dialog's own write failed: it is tried again rather than writing the start values.
    if (!SaveFileExists() && Form2) Form2->WriteNewBaby();
    static const Text kAlreadySaved = Big5("寶寶的資料已經存好了...   ");
    Say(kAlreadySaved);
    return;
  }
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
