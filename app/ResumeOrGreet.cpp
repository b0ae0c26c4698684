// Timer2, 4 s after the window is made: resume the saved baby or greet a new one, then start the
// tick.
#include "game/BabyState.h"
#include "game/DataFolder.h"
#include "game/MainWindow.h"
#include "game/PlayerOutput.h"
#include "game/Rules.h"
#include "game/DiaryHooks.h"
#include "store/NewBabyDialog.h"
#include "game/SaveFile.h"
#include "toolkit/Application.h"
#include "files/PrivateFiles.h"

// Timer2, once, 4 s after the window is made (and after a lost baby): resumes the saved
// baby or greets a new one.
void TForm1::Timer2Timer(QObject*) {
  Timer2.SetEnabled(false);
  StartUpDue = false;
  Text decision("No");
  // Asked only for a save that can be read. One in a refused place is told once (the start has
  // told it already when the data folder itself is refused) and a new baby is greeted.
  bool saved = false;
  try {
    saved = SaveFileExists();
  } catch (const EUnsafePlace& refused) {
    if (refused.Message() != DataFolderRefusal()) App().ShowException(refused);
  }
  if (saved) {
    const ModalResult answer = App().MessageBox(QString::fromUtf8("已找到舊資料,是否延用..."), QStringLiteral("Lumio"),
                                                MsgButtons::OkCancel, MsgIcon::None);
    if (answer == ModalResult::Ok) {
      ReadSaveLines(Outline1, BabyState, 6);
      // Before the tick: a baby lost in it is no longer chosen.
      BabyChosen = true;
      diary::Resumed();
      Timer1.SetEnabled(true);
      decision = Text("Yes");
      // The resumed baby's first tick comes at once.
      Timer1Timer(this);
    }
  }
  if (decision == Text("No")) {
    Timer1.SetEnabled(false);
    Timer2.SetEnabled(false);
    ShowPicture(Picture::Newborn);
    static const Text kGreeting = Big5("新生命終於降臨到這個世界.....   ");
    Say(kGreeting);
    PlaySound(Sound::Birth);
    // The dialog is made when it is first needed: a resumed baby never needs it.
    if (!Form2) Form2 = new TForm2;
    // How the dialog was closed does not matter: the first tick loads whatever file there is.
    App().ShowModal(*Form2);
    BabyState.LoadPending = Text("Yes");
    BabyChosen = true;
    Timer1.SetInterval(kFirstTickOfNewBabyMs);
  }
  Timer1.SetEnabled(true);
  BabyState.SoundOn = true;
}
