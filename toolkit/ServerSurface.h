#pragma once
// A widget's rectangle drawn by the X server. Over the widget lies a child window of our own
// in the widget's top-level window; the widget's picture is uploaded once into a server-side
// pixmap, and showing any part of it is one copy inside the server. The child window takes no
// input, so clicks and hints still reach the widget.
//
// All surfaces share one connection of their own to the X server and one drawing thread that
// repaints after exposures and runs periodic steps (the banner's scrolling), so that Qt's event
// loop does not wake for them. Where the platform is not xcb (the offscreen one of the tests)
// no surface is made and widgets paint the usual way.
#include <QImage>
#include <QRect>
#include <functional>
#include <mutex>

class QEvent;
class QWidget;

class ServerSurface {
 public:
  // Whether the application runs on xcb with a 24-bit true-colour screen of 32-bit pixels, and
  // server drawing is allowed (it is unless switched off, which tests do to compare both ways).
  static bool Available();
  static void Allow(bool allowed);
  // Waits until everything asked of the server so far is on screen, repaints after exposures
  // included.
  static void Sync();
  // The lock of everything the drawing thread reads; a step runs with it held.
  static std::recursive_mutex& Lock();
  // Ends the drawing thread, after the step it may be drawing, and waits for it: called before
  // the widgets it draws go. Their connection goes with the last surface; no surface is made
  // afterwards (Available() is false).
  static void StopDrawing();
  // Whether the thread runs (it has not been joined), and whether it has been told to end.
  static bool Drawing();
  static bool Stopping();

  explicit ServerSurface(QWidget* widget);
  ~ServerSurface();
  ServerSurface(const ServerSurface&) = delete;
  ServerSurface& operator=(const ServerSurface&) = delete;

  // The picture, in device pixels; uploaded when it is first needed.
  void SetPicture(const QImage& picture);
  // Shows `source` of the picture (device pixels) at the top left, now and after every exposure.
  void Show(const QRect& source);
  // Every intervalMs on the drawing thread, `step` (run with the lock held) gives the part to
  // show next. A different interval restarts the countdown; 0 or less stops the steps.
  void SetSteps(int intervalMs, std::function<QRect()> step);
  // Follows the widget's place, size and visibility.
  void Follow();
  // Calls Follow when the widget's event is a show, hide, move or resize.
  void FollowOn(const QEvent& event);

  struct State;

 private:
  State* state_;
};
