// mapwatch OUT PROGRAM [ARGS...]: runs PROGRAM in this very process (so its pid is this one's)
// and writes to OUT the milliseconds from exec to the first top-level window it maps, as the X
// server reports it. A watcher child subscribes to the root window's map events before exec.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

static int64_t NowUs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: mapwatch OUT PROGRAM [ARGS...]\n");
    return 2;
  }
  int ready[2], start[2];
  if (pipe(ready) || pipe(start)) return 2;
  pid_t watcher = fork();
  if (watcher < 0) return 2;
  if (watcher == 0) {
    // Detached from the program, so that it never has a child of ours to reap.
    if (fork() != 0) _exit(0);
    close(ready[0]);
    close(start[1]);
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) _exit(1);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t cookie = xcb_change_window_attributes_checked(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    free(xcb_request_check(c, cookie));  // the subscription is in place once this returns
    if (write(ready[1], "r", 1) != 1) _exit(1);
    int64_t began = 0;
    if (read(start[0], &began, sizeof began) != sizeof began) _exit(1);
    xcb_generic_event_t* event;
    while ((event = xcb_wait_for_event(c))) {
      int type = event->response_type & 0x7f;
      free(event);
      if (type == XCB_MAP_NOTIFY) break;
    }
    int64_t mapped = NowUs();
    FILE* out = fopen(argv[1], "w");
    if (out) {
      fprintf(out, "%.2f\n", (double)(mapped - began) / 1000.0);
      fclose(out);
    }
    _exit(0);
  }
  waitpid(watcher, NULL, 0);
  close(ready[1]);
  close(start[0]);
  char byte;
  if (read(ready[0], &byte, 1) != 1) return 2;
  int64_t now = NowUs();
  if (write(start[1], &now, sizeof now) != sizeof now) return 2;
  execvp(argv[2], argv + 2);
  perror("mapwatch: exec");
  return 127;
}
