#pragma once
// A widget's rectangle drawn by the X server. Over the widget lies a child window of our own
// in the widget's top-level window; the widget's picture is uploaded once into a server-side
// pixmap, and showing any part of it is one copy inside the server. The child window takes no
// input, so clicks and hints still reach the widget.
//
// All surfaces share one connection of their own to the X server and one drawing thread that
// repaints after exposures and runs periodic steps (the banner's scrolling, the baby's frames),
// so that Qt's event loop does not wake for them. Where the platform is not xcb (the offscreen
// one of the tests) no surface is made and widgets paint the usual way.
//
// Locks: one plain lock of the drawer guards the connection, the list of surfaces and what each
// surface shows (its picture, the part shown, its steps); the drawing thread holds it for a
// whole round. A step runs inside it and takes its widget's own lock for the widget's fields;
// the event loop takes them in the same order (Show with a callback) or one at a time, never a
// widget's lock around a call of this class.
#include <QImage>
#include <QRect>
#include <functional>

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

  // Rectangles here are in the picture's own units: a picture with a device pixel ratio above 1
  // holds that many pixels per unit.
  //
  // Shows `source` of the picture at the top left, now and after every exposure.
  void Show(const QRect& source);
  // The same with a new picture, which is uploaded when it is first needed; `source` is asked
  // for inside the drawer's lock, so that no step comes between the widget's change and its
  // showing.
  void Show(const QImage& picture, const std::function<QRect()>& source);
  // Every intervalMs on the drawing thread, `step` (run inside the drawer's lock) gives the part
  // to show next. A different interval restarts the countdown; 0 or less stops the steps, and
  // once this returns with 0 the step is never called again.
  void SetSteps(int intervalMs, std::function<QRect()> step);
  // Follows the widget's place, size and visibility.
  void Follow();
  // Calls Follow when the widget's event is a show, hide, move or resize.
  void FollowOn(const QEvent& event);

  struct State;

 private:
  State* state_;
};
