// The floor of the idle benchmark: the least any program can spend to show Lumio's window.
// A plain xcb client of the same size keeps its banner and its baby as server-side pixmaps and
// does one copy per 20 ms banner step and one per 300 ms baby frame; nothing else wakes it.
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <xcb/xcb.h>

enum { kWidth = 175, kHeight = 160, kBannerTop = 140, kBannerHeight = 20, kBaby = 105, kFrames = 4 };
enum { kStripWidth = 400 };  // about the width of a banner text

static int64_t NowMs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

static uint32_t Gc(xcb_connection_t* c, xcb_drawable_t d, uint32_t colour) {
  uint32_t gc = xcb_generate_id(c);
  uint32_t values[] = {colour, 0};
  xcb_create_gc(c, gc, d, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
  return gc;
}

int main(void) {
  xcb_connection_t* c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) {
    fprintf(stderr, "floor: cannot open the display\n");
    return 1;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_window_t window = xcb_generate_id(c);
  uint32_t values[] = {0xff00ff, XCB_EVENT_MASK_EXPOSURE};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, screen->width_in_pixels - 181, 0, kWidth, kHeight, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 5, "floor");

  // The banner: a strip twice as wide as the text, so any offset is one copy.
  xcb_pixmap_t banner = xcb_generate_id(c);
  xcb_create_pixmap(c, screen->root_depth, banner, window, 2 * kStripWidth, kBannerHeight);
  uint32_t blue = Gc(c, banner, 0x0000ff), white = Gc(c, banner, 0xffffff);
  xcb_rectangle_t all = {0, 0, 2 * kStripWidth, kBannerHeight};
  xcb_poly_fill_rectangle(c, banner, blue, 1, &all);
  for (int x = 0; x < 2 * kStripWidth; x += 17) {
    xcb_rectangle_t glyph = {(int16_t)x, 3, 12, 14};
    xcb_poly_fill_rectangle(c, banner, white, 1, &glyph);
  }
  // The baby: four frames side by side.
  xcb_pixmap_t baby = xcb_generate_id(c);
  xcb_create_pixmap(c, screen->root_depth, baby, window, kFrames * kBaby, kBaby);
  for (int k = 0; k < kFrames; ++k) {
    uint32_t gc = Gc(c, baby, 0x202020u * (uint32_t)(k + 2));
    xcb_rectangle_t frame = {(int16_t)(k * kBaby), 0, kBaby, kBaby};
    xcb_poly_fill_rectangle(c, baby, gc, 1, &frame);
  }
  uint32_t copy = Gc(c, window, 0);
  xcb_map_window(c, window);
  xcb_flush(c);

  int offset = 0, frame = 0;
  int64_t nextBanner = NowMs() + 20, nextBaby = NowMs() + 300;
  struct pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
  for (;;) {
    int64_t now = NowMs();
    int64_t due = nextBanner < nextBaby ? nextBanner : nextBaby;
    if (due > now) poll(&fd, 1, (int)(due - now));
    xcb_generic_event_t* event;
    while ((event = xcb_poll_for_event(c))) free(event);
    if (xcb_connection_has_error(c)) return 0;
    now = NowMs();
    if (now >= nextBanner) {
      offset = (offset + 1) % kStripWidth;
      xcb_copy_area(c, banner, window, copy, (int16_t)offset, 0, 0, kBannerTop, kWidth, kBannerHeight);
      nextBanner += 20;
    }
    if (now >= nextBaby) {
      frame = (frame + 1) % kFrames;
      xcb_copy_area(c, baby, window, copy, (int16_t)(frame * kBaby), 0, 35, 35, kBaby, kBaby);
      nextBaby += 300;
    }
    xcb_flush(c);
  }
}
