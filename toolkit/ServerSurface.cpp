#include "toolkit/ServerSurface.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

// What a surface shows and how it steps; all of it under the drawer's lock.
struct ServerSurface::State {
  QWidget* widget = nullptr;
  xcb_window_t window = 0;
  xcb_window_t parent = 0;
  QRect geometry;  // in the parent, device pixels
  bool mapped = false;
  bool exposed = false;  // the window has been seen since it was mapped
  xcb_pixmap_t pixmap = 0;
  QSize pixmapSize;
  QImage picture;
  // Of the picture, kept beside it: each step reads them without going into Qt.
  qint64 pictureKey = 0;
  qreal ratio = 1;
  qint64 uploadedKey = 0;
  QRect source;  // device pixels
  int intervalMs = 0;
  std::function<QRect()> step;
  Clock::time_point next;
};

namespace {

bool allowed = true;

// A rectangle in a picture's units as the picture's pixels.
QRect DevicePixels(const QRect& rect, qreal ratio) {
  if (ratio == 1) return rect;
  const auto device = [ratio](int logical) { return static_cast<int>(std::lround(logical * ratio)); };
  return QRect(device(rect.x()), device(rect.y()), device(rect.width()), device(rect.height()));
}

bool ScreenFits(xcb_connection_t* connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  if (xcb_setup_roots_iterator(setup).data->root_depth != 24) return false;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
    if (it.data->depth == 24) return it.data->bits_per_pixel == 32;
  }
  return false;
}

// The connection of our own and the thread that serves it.
class Drawer {
 public:
  static Drawer* Get() {
    static Drawer* drawer = [] {
      auto* made = new Drawer;  // lives as long as the program; its thread ends with StopDrawing
      if (made->connection_) return made;
      delete made;
      return static_cast<Drawer*>(nullptr);
    }();
    return drawer;
  }

  std::mutex& Lock() { return mutex_; }
  // Whether surfaces can still be made: the thread has not been told to end.
  bool Open() const { return connection_ && !stopping_; }
  bool Stopping() const { return stopping_; }
  bool Drawing() const { return thread_.joinable(); }
  xcb_connection_t* Connection() const { return connection_; }
  xcb_screen_t* Screen() const { return screen_; }

  void Add(ServerSurface::State* state) {
    std::lock_guard lock(mutex_);
    surfaces_.push_back(state);
  }
  void Remove(ServerSurface::State* state) {
    std::lock_guard lock(mutex_);
    std::erase(surfaces_, state);
    if (stopping_ && surfaces_.empty()) Disconnect();
  }

  // Ends the thread after the step it may be drawing and waits for it. The connection stays
  // while surfaces remain, so that their windows and pixmaps are freed, and goes with the last.
  void Stop() {
    if (stopping_.exchange(true)) return;
    Wake();
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    if (surfaces_.empty()) Disconnect();
  }
  // Makes the thread look at the steps' timing again.
  void Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(wake_, &one, sizeof one);
  }

  // With the lock held: uploads what is due and shows the surface's part.
  void Present(ServerSurface::State& state) {
    if (!state.window || !state.mapped || !state.exposed || !state.pictureKey) return;
    Upload(state);
    const QRect& source = state.source;
    if (source.isEmpty()) return;
    xcb_copy_area(connection_, state.pixmap, state.window, gc_, static_cast<std::int16_t>(source.x()),
                  static_cast<std::int16_t>(source.y()), 0, 0, static_cast<std::uint16_t>(source.width()),
                  static_cast<std::uint16_t>(source.height()));
  }

  // Also serves what the flush read on its way: the drawing thread waits on the socket, which
  // no longer shows what was read here.
  void Flush() { ServeEvents(false); }

  void Sync() {
    std::lock_guard lock(mutex_);
    // A round trip, so that every exposure the server has made is in; serve them; another round
    // trip, so that the copies are done.
    free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    ServeEvents();
    free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

 private:
  Drawer() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) || !ScreenFits(connection)) {
      xcb_disconnect(connection);
      return;
    }
    connection_ = connection;
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    gc_ = xcb_generate_id(connection);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection, gc_, screen_->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    xcb_flush(connection);
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { Run(); });
  }

  // With the lock held, once the thread has ended.
  void Disconnect() {
    if (!connection_) return;
    xcb_disconnect(connection_);
    connection_ = nullptr;
    close(wake_);
    wake_ = -1;
  }

  void Upload(ServerSurface::State& state) {
    if (state.pixmap && state.pictureKey == state.uploadedKey) return;
    const QImage image = state.picture.convertToFormat(QImage::Format_RGB32);
    const QSize size(std::max(1, image.width()), std::max(1, image.height()));
    if (size != state.pixmapSize || !state.pixmap) {
      if (state.pixmap) xcb_free_pixmap(connection_, state.pixmap);
      state.pixmap = xcb_generate_id(connection_);
      xcb_create_pixmap(connection_, 24, state.pixmap, screen_->root, static_cast<std::uint16_t>(size.width()),
                        static_cast<std::uint16_t>(size.height()));
      state.pixmapSize = size;
    }
    // RGB32 rows are the server's 32-bit little-endian pixels already; they go in pieces that
    // fit one request.
    const std::size_t stride = static_cast<std::size_t>(image.bytesPerLine());
    const std::size_t maximum = static_cast<std::size_t>(xcb_get_maximum_request_length(connection_)) * 4 - 64;
    const int rowsPerRequest = static_cast<int>(std::max<std::size_t>(1, maximum / stride));
    for (int top = 0; top < image.height(); top += rowsPerRequest) {
      const int rows = std::min(rowsPerRequest, image.height() - top);
      xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, state.pixmap, gc_,
                    static_cast<std::uint16_t>(image.width()), static_cast<std::uint16_t>(rows), 0,
                    static_cast<std::int16_t>(top), 0, 24, static_cast<std::uint32_t>(stride * rows),
                    image.constScanLine(top));
    }
    state.uploadedKey = state.pictureKey;
  }

  // With the lock held. Errors (a copy to a window that its parent took with it) are dropped.
  // The socket is read only when it has something: a step's read would find nothing and cost a
  // system call. What the flush reads on its way (xcb waits for the socket both ways) is served
  // after it.
  void ServeEvents(bool readable = true) {
    for (;;) {
      bool served = false;
      while (xcb_generic_event_t* event =
                 readable ? xcb_poll_for_event(connection_) : xcb_poll_for_queued_event(connection_)) {
        served = true;
        if ((event->response_type & 0x7f) == XCB_EXPOSE) {
          auto* expose = reinterpret_cast<xcb_expose_event_t*>(event);
          for (ServerSurface::State* state : surfaces_) {
            if (state->window != expose->window) continue;
            state->exposed = true;
            if (expose->count == 0) Present(*state);
          }
        }
        free(event);
      }
      readable = false;
      xcb_flush(connection_);
      if (!served) return;
    }
  }

  void Run() {
    // Named, so that a profile or a benchmark finds it.
    pthread_setname_np(pthread_self(), "lumio-draw");
    pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wake_, POLLIN, 0}};
    // Held but while the thread waits.
    std::unique_lock lock(mutex_);
    for (;;) {
      std::optional<Clock::duration> wait;
      const Clock::time_point before = Clock::now();
      for (ServerSurface::State* state : surfaces_) {
        if (state->intervalMs <= 0 || !state->step) continue;
        const Clock::duration left = std::max(Clock::duration::zero(), state->next - before);
        wait = wait ? std::min(*wait, left) : left;
      }
      lock.unlock();
      fds[0].revents = 0;
      fds[1].revents = 0;
      // To the nanosecond: a step is due at its time, not at the next whole millisecond.
      timespec timeout{};
      if (wait) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(*wait).count();
        timeout = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
      }
      ppoll(fds, 2, wait ? &timeout : nullptr, nullptr);
      std::uint64_t wakes;
      if (fds[1].revents & POLLIN) {
        while (read(wake_, &wakes, sizeof wakes) > 0) {
        }
      }
      lock.lock();
      if (stopping_ || xcb_connection_has_error(connection_)) return;
      const Clock::time_point now = Clock::now();
      for (ServerSurface::State* state : surfaces_) {
        // Each step at its own time: a frame never goes early to share a wake-up.
        if (state->intervalMs <= 0 || !state->step || state->next > now) continue;
        state->source = DevicePixels(state->step(), state->ratio);
        Present(*state);
        state->next += std::chrono::milliseconds(state->intervalMs);
        // After a stall (a suspended machine) go on from now instead of catching up.
        if (state->next < now) state->next = now + std::chrono::milliseconds(state->intervalMs);
      }
      ServeEvents(fds[0].revents != 0);
    }
  }

 public:
  // With the lock held, once moved's countdown has restarted: of each pair of stepping surfaces
  // the one with the shorter period (the banner) is moved, by at most half its period, so that
  // its steps fall together with the longer one's (the baby's frames). The frames keep their
  // times; the thread wakes once for both where they meet.
  void Align(ServerSurface::State& moved) {
    for (ServerSurface::State* other : surfaces_) {
      if (other == &moved || other->intervalMs <= 0 || !other->step || moved.intervalMs <= 0) continue;
      ServerSurface::State& shorter = other->intervalMs < moved.intervalMs ? *other : moved;
      const ServerSurface::State& longer = &shorter == other ? moved : *other;
      if (shorter.intervalMs == longer.intervalMs) continue;
      const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(shorter.intervalMs));
      auto offset = (longer.next - shorter.next) % period;
      if (offset < Clock::duration::zero()) offset += period;
      if (offset > period / 2) offset -= period;
      shorter.next += offset;
    }
  }

 private:
  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  xcb_gcontext_t gc_ = 0;
  int wake_ = -1;
  std::thread thread_;
  std::atomic<bool> stopping_{false};  // the thread ends at its next wake-up
  std::mutex mutex_;
  std::vector<ServerSurface::State*> surfaces_;
};

}  // namespace

bool ServerSurface::Available() {
  Drawer* drawer = Drawer::Get();
  return allowed && drawer && drawer->Open();
}

void ServerSurface::StopDrawing() {
  if (Drawer* drawer = Drawer::Get()) drawer->Stop();
}

bool ServerSurface::Drawing() {
  Drawer* drawer = Drawer::Get();
  return drawer && drawer->Drawing();
}

bool ServerSurface::Stopping() {
  Drawer* drawer = Drawer::Get();
  return drawer && drawer->Stopping();
}

void ServerSurface::Allow(bool allow) { allowed = allow; }

void ServerSurface::Sync() {
  Drawer* drawer = Drawer::Get();
  if (drawer && drawer->Connection()) drawer->Sync();
}

ServerSurface::ServerSurface(QWidget* widget) : state_(new State) {
  state_->widget = widget;
  Drawer::Get()->Add(state_);
}

ServerSurface::~ServerSurface() {
  Drawer* drawer = Drawer::Get();
  {
    std::lock_guard lock(drawer->Lock());
    if (state_->window) xcb_destroy_window(drawer->Connection(), state_->window);
    if (state_->pixmap) xcb_free_pixmap(drawer->Connection(), state_->pixmap);
    // The flush may serve an exposure still on its way to this window.
    state_->window = 0;
    state_->pixmap = 0;
    drawer->Flush();
  }
  // Last: after the drawing has stopped, the last surface takes the connection with it.
  drawer->Remove(state_);
  delete state_;
}

void ServerSurface::Show(const QRect& source) {
  Drawer* drawer = Drawer::Get();
  std::lock_guard lock(drawer->Lock());
  state_->source = DevicePixels(source, state_->ratio);
  drawer->Present(*state_);
  drawer->Flush();
}

void ServerSurface::Show(const QImage& picture, const std::function<QRect()>& source) {
  Drawer* drawer = Drawer::Get();
  std::lock_guard lock(drawer->Lock());
  state_->picture = picture;
  state_->pictureKey = picture.isNull() ? 0 : picture.cacheKey();
  state_->ratio = picture.devicePixelRatio();
  state_->source = DevicePixels(source(), state_->ratio);
  drawer->Present(*state_);
  drawer->Flush();
}

void ServerSurface::SetSteps(int intervalMs, std::function<QRect()> step) {
  Drawer* drawer = Drawer::Get();
  {
    std::lock_guard lock(drawer->Lock());
    const bool restarted = intervalMs != state_->intervalMs;
    if (restarted) state_->next = Clock::now() + std::chrono::milliseconds(intervalMs);
    state_->intervalMs = intervalMs;
    state_->step = std::move(step);
    if (restarted) drawer->Align(*state_);
  }
  drawer->Wake();
}

void ServerSurface::FollowOn(const QEvent& event) {
  switch (event.type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize: Follow(); break;
    default: break;
  }
}

void ServerSurface::Follow() {
  Drawer* drawer = Drawer::Get();
  xcb_connection_t* connection = drawer->Connection();
  QWidget* widget = state_->widget;
  const xcb_window_t parent = static_cast<xcb_window_t>(widget->window()->internalWinId());
  const qreal ratio = widget->devicePixelRatioF();
  const auto device = [ratio](int logical) { return static_cast<int>(std::lround(logical * ratio)); };
  const QPoint place = widget->mapTo(widget->window(), QPoint(0, 0));
  const QRect geometry(device(place.x()), device(place.y()), std::max(1, device(widget->width())),
                       std::max(1, device(widget->height())));
  const bool visible = parent && widget->isVisible();

  std::lock_guard lock(drawer->Lock());
  if (state_->window && state_->parent != parent) {
    // The top-level window was made anew (its level changed): ours went with the old one.
    state_->window = 0;
    state_->mapped = false;
    state_->exposed = false;
  }
  if (!state_->window && visible) {
    state_->window = xcb_generate_id(connection);
    state_->parent = parent;
    xcb_screen_t* screen = drawer->Screen();
    // No background: until the first copy the server leaves what was there. Only exposures are
    // asked for, so every click and move goes on to the widget's own window.
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, XCB_EVENT_MASK_EXPOSURE, screen->default_colormap};
    xcb_create_window(connection, 24, state_->window, parent, static_cast<std::int16_t>(geometry.x()),
                      static_cast<std::int16_t>(geometry.y()), static_cast<std::uint16_t>(geometry.width()),
                      static_cast<std::uint16_t>(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
    state_->geometry = geometry;
  }
  if (!state_->window) return;
  if (geometry != state_->geometry) {
    const std::uint32_t values[] = {static_cast<std::uint32_t>(geometry.x()), static_cast<std::uint32_t>(geometry.y()),
                                    static_cast<std::uint32_t>(geometry.width()),
                                    static_cast<std::uint32_t>(geometry.height())};
    xcb_configure_window(connection, state_->window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    state_->geometry = geometry;
  }
  if (visible && !state_->mapped) {
    xcb_map_window(connection, state_->window);
    state_->mapped = true;
  } else if (!visible && state_->mapped) {
    xcb_unmap_window(connection, state_->window);
    state_->mapped = false;
    state_->exposed = false;
  }
  drawer->Flush();
}
