#include "toolkit/QtPlatform.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "toolkit/TForm.h"

namespace {

class QtTimerBackend : public TimerBackend {
 public:
  explicit QtTimerBackend(std::function<void()> onExpiry) : timer_(new QTimer) {
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, std::move(onExpiry));
  }
  // The owner may release its timer from inside the timer's own expiry.
  ~QtTimerBackend() override {
    timer_->stop();
    timer_->deleteLater();
  }
  void Start(int periodMs) override { timer_->start(periodMs); }
  void Stop() override { timer_->stop(); }

 private:
  QTimer* timer_;
};

}  // namespace

std::unique_ptr<TimerBackend> QtScheduler::CreateTimer(std::function<void()> onExpiry) {
  return std::make_unique<QtTimerBackend>(std::move(onExpiry));
}

ModalResult QtDialogs::MessageBox(const QString& text, const QString& caption, MsgButtons buttons,
                                  MsgIcon icon) {
  QMessageBox box;
  box.setWindowTitle(caption);
  box.setText(text);
  box.setIcon(icon == MsgIcon::Stop          ? QMessageBox::Critical
              : icon == MsgIcon::Information ? QMessageBox::Information
                                             : QMessageBox::NoIcon);
  if (buttons == MsgButtons::OkCancel) {
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
  }
  box.setDefaultButton(QMessageBox::Ok);
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  int answer = box.exec();
  return answer == QMessageBox::Ok ? ModalResult::Ok : ModalResult::Cancel;
}

void QtDialogs::ShowModal(TForm& form) {
  QPointer<TForm> guard(&form);
  QEventLoop loop;
  QObject::connect(&form, &TForm::Closed, &loop, &QEventLoop::quit);
  form.setWindowModality(Qt::ApplicationModal);
  form.show();
  form.raise();
  form.activateWindow();
  loop.exec();
  if (guard) form.setWindowModality(Qt::NonModal);
}
