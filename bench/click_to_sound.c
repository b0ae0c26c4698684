// Click to sound, measured from outside as a player hears it: clicks and key presses sent
// through XTest, and SDL's disk driver writing each program's sound into a FIFO of its own whose
// reader stamps the arrival of the first audible samples of the expected sound.
//
// Lumio (a resumed baby) is played a picture game in every round: Play opens game mode (its
// sound 1113 plays), Right starts the picture game, Play stops it and the result's sound (1106
// or 1101) is the one timed, from the release of the button. Rounds take turns: in a "silence"
// round the previous sound has ended 30 ms before the Right click and the press follows within
// about a tenth of a second, while the device that played it is still open; in a "cut" round
// the press comes while 1113 still plays and cuts it off; in an "asleep" round the device has
// closed (no byte has come for 500 ms) and opens for the press; in a "cold" round no sound
// helper runs (it has been killed and reaped, as when it was let go a minute after the last
// sound), so the press starts a new one that loads SDL and opens the device.
// Lumio is started anew every four rounds, so that the baby stays happy enough to play, and
// again whenever it refuses to.
//
// A player's press has nothing to do with a running device's buffer clock, and a sound queued on
// one that runs starts only at its next write (SDL's disk driver writes two 1024-sample buffers
// every 46 ms). Each timed press therefore comes after a random extra wait of up to two buffers,
// or every press would meet that clock at one same phase and the median would say only which.
//
// The reference (sound_reference.c) keeps its device open and queues the same wave on a key
// press: after silence, and while the wave still plays. Rounds of the two alternate.
//
// Usage: click_to_sound ROUNDS WORK_DIR LUMIO REFERENCE
//   WORK_DIR holds the FIFOs and the data folder; LUMIO is the game's executable (its folder
//   holds the sounds); REFERENCE the reference program. The display is the environment's.
// Prints every measurement and a table of medians; exit status 2 when the set-up fails.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#define SIGNATURE 64  // audible samples that identify a sound's start

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A random extra wait before a timed press: 0 to two buffers of 1024 samples at 44.1 kHz.
static double RandomPhaseMs(void) { return drand48() * 2 * 1024 * 1000.0 / 44100; }

static void SleepMs(double ms) {
  struct timespec t = {(time_t)(ms / 1000), (long)((ms - (time_t)(ms / 1000) * 1000) * 1e6)};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

static void Die(const char* what) {
  fprintf(stderr, "click_to_sound: %s\n", what);
  exit(2);
}

// --- what a program writes, as it arrives ---------------------------------------------------

struct Stream {
  int fd;
  pthread_mutex_t lock;
  int16_t* samples;
  size_t count, capacity;
  double* arrived;  // arrival time of each sample
  double last;      // arrival time of the last read
};

static void* Read(void* argument) {
  struct Stream* stream = argument;
  char buffer[65536];
  size_t odd = 0;
  char carry = 0;
  for (;;) {
    ssize_t got = read(stream->fd, buffer + 1, sizeof buffer - 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return NULL;
    const double now = Now();
    char* bytes = buffer + 1;
    if (odd) {
      buffer[0] = carry;
      bytes = buffer;
      got += 1;
    }
    const size_t whole = (size_t)got / 2;
    odd = (size_t)got % 2;
    if (odd) carry = bytes[got - 1];
    pthread_mutex_lock(&stream->lock);
    if (stream->count + whole > stream->capacity) {
      stream->capacity = (stream->count + whole) * 2;
      stream->samples = realloc(stream->samples, stream->capacity * sizeof *stream->samples);
      stream->arrived = realloc(stream->arrived, stream->capacity * sizeof *stream->arrived);
      if (!stream->samples || !stream->arrived) Die("out of memory");
    }
    memcpy(stream->samples + stream->count, bytes, whole * 2);
    for (size_t i = 0; i < whole; ++i) stream->arrived[stream->count + i] = now;
    stream->count += whole;
    stream->last = now;
    pthread_mutex_unlock(&stream->lock);
  }
}

static void OpenStream(struct Stream* stream, const char* fifo) {
  unlink(fifo);
  if (mkfifo(fifo, 0600) != 0) Die("cannot make a FIFO");
  // Read and write: no writer's open blocks, and a writer that leaves is no end of the stream.
  stream->fd = open(fifo, O_RDWR | O_CLOEXEC);
  if (stream->fd < 0) Die("cannot open a FIFO");
  pthread_mutex_init(&stream->lock, NULL);
  pthread_t thread;
  pthread_create(&thread, NULL, Read, stream);
}

static size_t Count(struct Stream* stream) {
  pthread_mutex_lock(&stream->lock);
  const size_t count = stream->count;
  pthread_mutex_unlock(&stream->lock);
  return count;
}

// Waits until no byte at all has arrived for ms: the device is closed.
static void AwaitClosed(struct Stream* stream, double ms) {
  for (;;) {
    pthread_mutex_lock(&stream->lock);
    const double last = stream->last;
    pthread_mutex_unlock(&stream->lock);
    if (Now() - last >= ms) return;
    SleepMs(20);
  }
}

// Waits until nothing audible has arrived for ms (the device is closed, or writes silence only).
static void AwaitQuiet(struct Stream* stream, double ms) {
  for (;;) {
    pthread_mutex_lock(&stream->lock);
    double quietSince = stream->last;
    size_t from = stream->count > 44100 ? stream->count - 44100 : 0;
    for (size_t i = stream->count; i > from; --i) {
      if (stream->samples[i - 1] != 0) break;
      quietSince = stream->arrived[i - 1];
    }
    if (stream->count == 0) quietSince = 0;
    pthread_mutex_unlock(&stream->lock);
    if (Now() - quietSince >= ms) return;
    SleepMs(20);
  }
}

// --- the sounds looked for -----------------------------------------------------------------

struct Sound {
  char name[32];
  int16_t signature[SIGNATURE];
};

// The first audible samples of a 16-bit wave, as the device plays it (stereo).
static void LoadSound(struct Sound* sound, const char* folder, const char* name) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", folder, name);
  snprintf(sound->name, sizeof sound->name, "%s", name);
  FILE* file = fopen(path, "rb");
  if (!file) Die("cannot read a wave file");
  static unsigned char bytes[1 << 22];
  const size_t size = fread(bytes, 1, sizeof bytes, file);
  fclose(file);
  int channels = 1;
  size_t at = 12;
  while (at + 8 <= size) {
    const uint32_t length = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | (uint32_t)bytes[at + 7] << 24;
    if (memcmp(bytes + at, "fmt ", 4) == 0) channels = bytes[at + 10];
    if (memcmp(bytes + at, "data", 4) == 0) break;
    at += 8 + length + (length & 1);
  }
  at += 8;
  int taken = 0;
  for (; at + 1 < size && taken < SIGNATURE; at += 2) {
    const int16_t sample = (int16_t)(bytes[at] | bytes[at + 1] << 8);
    if (taken == 0 && sample == 0) continue;
    for (int copy = 0; copy < (channels == 1 ? 2 : 1) && taken < SIGNATURE; ++copy) sound->signature[taken++] = sample;
  }
  if (taken < SIGNATURE) Die("a wave file too short to be found");
}

// Arrival time of the first of the sounds to begin at or after sample from; 0 when none has yet.
static double Found(struct Stream* stream, size_t from, const struct Sound* sounds, int count, const char** which) {
  double arrival = 0;
  pthread_mutex_lock(&stream->lock);
  for (size_t i = from; arrival == 0 && i + SIGNATURE <= stream->count; ++i) {
    for (int s = 0; s < count; ++s) {
      if (memcmp(stream->samples + i, sounds[s].signature, sizeof sounds[s].signature) == 0) {
        arrival = stream->arrived[i];
        if (which) *which = sounds[s].name;
        break;
      }
    }
  }
  pthread_mutex_unlock(&stream->lock);
  return arrival;
}

static double AwaitSound(struct Stream* stream, size_t from, const struct Sound* sounds, int count, double timeoutMs,
                         const char** which) {
  const double end = Now() + timeoutMs;
  while (Now() < end) {
    const double arrival = Found(stream, from, sounds, count, which);
    if (arrival > 0) return arrival;
    SleepMs(2);
  }
  return 0;
}

// --- the display -----------------------------------------------------------------------------

static xcb_connection_t* x;
static xcb_window_t root;

static int Named(xcb_window_t window, const char* name) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      x, xcb_get_property(x, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), NULL);
  int same = 0;
  if (reply) {
    const int length = xcb_get_property_value_length(reply);
    same = length == (int)strlen(name) && memcmp(xcb_get_property_value(reply), name, (size_t)length) == 0;
    free(reply);
  }
  return same;
}

// The mapped top-level windows of that name, up to max.
static int Windows(const char* name, xcb_window_t* found, int max) {
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, root), NULL);
  int count = 0;
  if (!tree) return 0;
  xcb_window_t* children = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree) && count < max; ++i) {
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, children[i]), NULL);
    const int mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    if (mapped && Named(children[i], name)) found[count++] = children[i];
  }
  free(tree);
  return count;
}

static xcb_window_t AwaitWindow(const char* name, int nth, double timeoutMs) {
  const double end = Now() + timeoutMs;
  while (Now() < end) {
    xcb_window_t found[8];
    if (Windows(name, found, 8) >= nth) return found[nth - 1];
    SleepMs(20);
  }
  return 0;
}

static xcb_keycode_t KeyCode(xcb_keysym_t symbol) {
  const xcb_setup_t* setup = xcb_get_setup(x);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* map =
      xcb_get_keyboard_mapping_reply(x, xcb_get_keyboard_mapping(x, setup->min_keycode, (uint8_t)count), NULL);
  xcb_keycode_t code = 0;
  if (map) {
    xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(map);
    for (int i = 0; i < count * map->keysyms_per_keycode && !code; ++i) {
      if (symbols[i] == symbol) code = (xcb_keycode_t)(setup->min_keycode + i / map->keysyms_per_keycode);
    }
    free(map);
  }
  return code;
}

static void Sync(void) { free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), NULL)); }

// Presses a key in window; the time the press was sent.
static double PressKey(xcb_window_t window, xcb_keysym_t symbol) {
  xcb_set_input_focus(x, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
  Sync();
  const xcb_keycode_t code = KeyCode(symbol);
  xcb_test_fake_input(x, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_flush(x);
  const double sent = Now();
  SleepMs(20);
  xcb_test_fake_input(x, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  Sync();
  return sent;
}

// Clicks at (left, top) of window's client area; the time the release (the click) was sent.
static double Click(xcb_window_t window, int left, int top) {
  xcb_translate_coordinates_reply_t* place =
      xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, window, root, (int16_t)left, (int16_t)top), NULL);
  if (!place) Die("the window is gone");
  xcb_test_fake_input(x, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, place->dst_x, place->dst_y, 0);
  free(place);
  xcb_test_fake_input(x, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  Sync();
  SleepMs(30);
  xcb_test_fake_input(x, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_flush(x);
  const double sent = Now();
  Sync();
  return sent;
}

// --- the programs ----------------------------------------------------------------------------

static pid_t Spawn(char* const argv[], const char* fifo, const char* folder) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", fifo, 1);
    if (folder && chdir(folder) != 0) _exit(127);
    execv(argv[0], argv);
    _exit(127);
  }
  return pid;
}

// Lumio's running sound helpers, up to max.
static int Helpers(pid_t parent, pid_t* found, int max) {
  DIR* proc = opendir("/proc");
  int count = 0;
  if (!proc) return 0;
  for (struct dirent* entry; (entry = readdir(proc)) && count < max;) {
    char path[300], stat[512];
    snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
    FILE* file = fopen(path, "r");
    if (!file) continue;
    const size_t got = fread(stat, 1, sizeof stat - 1, file);
    fclose(file);
    stat[got] = '\0';
    const char* close = strrchr(stat, ')');
    int ppid = 0;
    char state = 0;
    if (strstr(stat, "(lumio-audio)") && close && sscanf(close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
      found[count++] = (pid_t)atoi(entry->d_name);
    }
  }
  closedir(proc);
  return count;
}

// Kills Lumio's sound helpers and waits until Lumio has reaped them.
static void KillHelpers(pid_t parent) {
  pid_t helpers[8];
  const int count = Helpers(parent, helpers, 8);
  for (int i = 0; i < count; ++i) kill(helpers[i], SIGKILL);
  const double end = Now() + 5000;
  while (Helpers(parent, helpers, 8) > 0 && Now() < end) SleepMs(10);
  SleepMs(200);
}

static void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, NULL, 0);
}

enum { kPlay, kRight };
static const int kButtonCentre[][2] = {{70 + 17, 17}, {105 + 17, 17}};

static void WriteSave(const char* work) {
  char path[4096];
  snprintf(path, sizeof path, "%s/data/TAVEN", work);
  mkdir(path, 0700);
  snprintf(path, sizeof path, "%s/data/TAVEN/Lumio.Lst", work);
  FILE* file = fopen(path, "wb");
  if (!file) Die("cannot write the save file");
  fputs("100\r\n100\r\n100\r\n100\r\n100\r\nBaby\r\nNormal\r\n", file);
  fclose(file);
}

// A new Lumio with the baby resumed (the question answered OK); its main window.
static xcb_window_t StartLumio(pid_t* pid, char* lumio, const char* fifo, const char* work) {
  WriteSave(work);
  char folder[4096];
  snprintf(folder, sizeof folder, "%s", lumio);
  *strrchr(folder, '/') = '\0';
  char* argv[] = {lumio, NULL};
  *pid = Spawn(argv, fifo, folder);
  const xcb_window_t window = AwaitWindow("Lumio", 1, 20000);
  const xcb_window_t box = AwaitWindow("Lumio", 2, 10000);
  if (!window || !box) Die("Lumio showed no window or asked nothing about the saved baby");
  PressKey(box, 0xff0d);  // Return
  const double end = Now() + 5000;
  xcb_window_t found[8];
  while (Windows("Lumio", found, 8) > 1 && Now() < end) SleepMs(20);
  SleepMs(1000);
  return window;
}

static int Compare(const void* a, const void* b) {
  const double d = *(const double*)a - *(const double*)b;
  return d < 0 ? -1 : d > 0;
}

static void Summary(const char* name, double* values, int count, double* median) {
  qsort(values, (size_t)count, sizeof *values, Compare);
  *median = count ? (count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2) : 0;
  int over40 = 0;
  for (int i = 0; i < count; ++i) over40 += values[i] > 40;
  printf("%-22s %6d %10.1f %10.1f %10.1f %8d\n", name, count, *median, count ? values[0] : 0,
         count ? values[count - 1] : 0, over40);
}

int main(int argc, char** argv) {
  if (argc != 5) Die("usage: click_to_sound ROUNDS WORK_DIR LUMIO REFERENCE");
  const int rounds = atoi(argv[1]);
  const char* work = argv[2];
  char* lumio = argv[3];
  char* reference = argv[4];
  signal(SIGPIPE, SIG_IGN);
  // The phases differ from run to run; the seed is printed so that a run can be repeated.
  const long seed = getenv("PHASE_SEED") ? atol(getenv("PHASE_SEED")) : (long)time(NULL);
  srand48(seed);
  printf("random phase seed %ld (PHASE_SEED)\n", seed);
  x = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(x)) Die("no display");
  root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;

  char folder[4096];
  snprintf(folder, sizeof folder, "%s", lumio);
  *strrchr(folder, '/') = '\0';
  struct Sound opening, results[2];
  LoadSound(&opening, folder, "1113.wav");
  LoadSound(&results[0], folder, "1106.wav");
  LoadSound(&results[1], folder, "1101.wav");

  char lumioFifo[4096], referenceFifo[4096], data[4096];
  snprintf(lumioFifo, sizeof lumioFifo, "%s/lumio.fifo", work);
  snprintf(referenceFifo, sizeof referenceFifo, "%s/reference.fifo", work);
  snprintf(data, sizeof data, "%s/data", work);
  mkdir(data, 0700);
  setenv("XDG_DATA_HOME", data, 1);
  static struct Stream lumioStream, referenceStream;
  OpenStream(&lumioStream, lumioFifo);
  OpenStream(&referenceStream, referenceFifo);

  char wave[4096];
  snprintf(wave, sizeof wave, "%.4000s/1106.wav", folder);
  char* referenceArgv[] = {reference, wave, NULL};
  const pid_t referencePid = Spawn(referenceArgv, referenceFifo, NULL);
  const xcb_window_t referenceWindow = AwaitWindow("sound reference", 1, 20000);
  if (!referenceWindow) Die("the reference showed no window");

  double lumioSilence[1024], lumioCut[1024], lumioAsleep[1024], lumioCold[1024], referenceSilence[1024],
      referenceCut[1024];
  int lumioSilenceCount = 0, lumioCutCount = 0, lumioAsleepCount = 0, lumioColdCount = 0, referenceSilenceCount = 0,
      referenceCutCount = 0, misses = 0;
  pid_t lumioPid = 0;
  xcb_window_t window = 0;
  int restart = 0;
  printf("%-6s %-10s %-9s %10s  %s\n", "round", "program", "press", "ms", "sound");
  for (int round = 0; round < rounds && round < 1024; ++round) {
    const int cut = round % 4 == 1, asleep = round % 4 == 2, cold = round % 4 == 3;
    const char* press = cut ? "cut" : asleep ? "asleep" : cold ? "cold" : "silence";
    if (round % 4 == 0 || restart) {
      if (lumioPid) Stop(lumioPid);
      window = StartLumio(&lumioPid, lumio, lumioFifo, work);
      restart = 0;
    }
    // Lumio: open game mode, start the picture game, stop it.
    size_t from = Count(&lumioStream);
    Click(window, kButtonCentre[kPlay][0], kButtonCentre[kPlay][1]);
    if (!AwaitSound(&lumioStream, from, &opening, 1, 3000, NULL)) {
      // The baby would not play (too little satisfaction): a new one, and the round again.
      printf("%-6d %-10s %-9s %10s  (game mode did not open: Lumio is started again)\n", round, "Lumio", press, "-");
      restart = 1;
      --round;
      if (++misses > rounds) Die("Lumio never opened game mode");
      SleepMs(1500);
      continue;
    }
    const int soon = cut || !(asleep || cold);  // the press while a sound plays or just after
    if (!cut) AwaitQuiet(&lumioStream, asleep || cold ? 400 : 30);
    if (asleep) AwaitClosed(&lumioStream, 500);
    if (cold) KillHelpers(lumioPid);
    SleepMs(cut ? 80 : 0);
    Click(window, kButtonCentre[kRight][0], kButtonCentre[kRight][1]);
    SleepMs((cut ? 80 : soon ? 40 : 300) + RandomPhaseMs());
    from = Count(&lumioStream);
    const double pressed = Click(window, kButtonCentre[kPlay][0], kButtonCentre[kPlay][1]);
    const char* which = "none";
    const double heard = AwaitSound(&lumioStream, from, results, 2, 3000, &which);
    if (heard) {
      *(cut      ? &lumioCut[lumioCutCount++]
        : asleep ? &lumioAsleep[lumioAsleepCount++]
        : cold   ? &lumioCold[lumioColdCount++]
                 : &lumioSilence[lumioSilenceCount++]) = heard - pressed;
      printf("%-6d %-10s %-9s %10.1f  %s\n", round, "Lumio", press, heard - pressed, which);
    } else {
      ++misses;
      printf("%-6d %-10s %-9s %10s  (no result sound: the baby refused?)\n", round, "Lumio", press, "-");
    }
    SleepMs(1200);
    Click(window, kButtonCentre[kPlay][0], kButtonCentre[kPlay][1]);  // closes game mode
    SleepMs(1500);

    // The reference, after silence or while its wave plays; its device never closes.
    if (asleep || cold) continue;
    AwaitQuiet(&referenceStream, 400);
    if (cut) {
      PressKey(referenceWindow, 0x20);
      SleepMs(200);
    }
    SleepMs(RandomPhaseMs());
    from = Count(&referenceStream);
    const double sent = PressKey(referenceWindow, 0x20);
    const double arrived = AwaitSound(&referenceStream, from, &results[0], 1, 3000, NULL);
    if (!arrived) Die("the reference played nothing");
    *(cut ? &referenceCut[referenceCutCount++] : &referenceSilence[referenceSilenceCount++]) = arrived - sent;
    printf("%-6d %-10s %-9s %10.1f  %s\n", round, "reference", cut ? "cut" : "silence", arrived - sent, "1106.wav");
    fflush(stdout);
  }
  if (lumioPid) Stop(lumioPid);
  Stop(referencePid);

  double m[6];
  printf("\n%-22s %6s %10s %10s %10s %8s\n", "press to first sample", "count", "median", "min", "max", "> 40 ms");
  Summary("Lumio after silence", lumioSilence, lumioSilenceCount, &m[0]);
  Summary("Lumio cutting a sound", lumioCut, lumioCutCount, &m[1]);
  Summary("Lumio, device asleep", lumioAsleep, lumioAsleepCount, &m[4]);
  Summary("Lumio, no helper", lumioCold, lumioColdCount, &m[5]);
  Summary("reference, silence", referenceSilence, referenceSilenceCount, &m[2]);
  Summary("reference, cutting", referenceCut, referenceCutCount, &m[3]);
  printf("\nratio Lumio / reference, medians: after silence %.2f, cutting %.2f\n", m[2] > 0 ? m[0] / m[2] : 0,
         m[3] > 0 ? m[1] / m[3] : 0);
  if (misses) printf("%d rounds were played again or heard no result sound\n", misses);
  return 0;
}
