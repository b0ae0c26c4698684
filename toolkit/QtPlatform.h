#pragma once
// The program's own scheduler and boxes: precise Qt timers on the event loop, Qt message boxes,
// and modal forms in a nested event loop in which timers keep firing.
#include "toolkit/Application.h"

class QtScheduler : public Scheduler {
 public:
  std::unique_ptr<TimerBackend> CreateTimer(std::function<void()> onExpiry) override;
  std::unique_ptr<DescriptorWatch> WatchReadable(int fd, std::function<void()> onReadable) override;
};

class QtDialogs : public Dialogs {
 public:
  ModalResult MessageBox(const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon) override;
  void ShowModal(TForm& form) override;

 private:
  static ModalResult AskInBox(const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon);
};

// The platform's widget style, with the dialog buttons' icons read without loading every image
// format plugin. Call once the application object exists.
void UseStyleReadingButtonIconsDirectly();
