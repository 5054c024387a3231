/* Press-to-picture latency of a window: presses the left mouse button through XTest at random
 * moments, notes the time, and reads the window back (XGetImage of a small region) until the
 * press shows on the screen.
 *   press_latency WINDOW MODE PRESSES [SEED]
 * WINDOW is an X window id; its picture is taken to be 320 x 240 scaled by a whole number and
 * centred, as the game shows it. MODE:
 *   change   presses the middle of the window and waits for a 32 x 32 region (in picture
 *            pixels) there to change; the next press comes once the release has been handed
 *            over and a random pause has gone by (a window that repaints on each press)
 *   menu     presses "New Game" on the still menu and waits for the button's region to change;
 *            the next press comes once the menu is back, unchanged, and still again
 *   flight   in flight: presses while the helicopter sinks and waits for it to climb (its red
 *            body's top edge, read down one column of the picture); presses "New Game" to start
 *            a game whenever no helicopter is to be seen
 * Prints one line per press and then the median, the 90th percentile and the spread in ms. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static Display* display;
static Window window;
static int origin_x, origin_y, scale;

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void pause_ms(double ms) {
  struct timespec t = {(time_t)(ms / 1000), (long)((ms - (time_t)(ms / 1000) * 1000) * 1e6)};
  nanosleep(&t, NULL);
}

static double random_between(double low, double high) {
  return low + (high - low) * ((double)rand() / RAND_MAX);
}

/* Moves the pointer to picture pixel (x, y) of the window. */
static void point_at(int x, int y) {
  int rx = 0, ry = 0;
  Window child;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), origin_x + x * scale,
                        origin_y + y * scale, &rx, &ry, &child);
  XTestFakeMotionEvent(display, DefaultScreen(display), rx + scale / 2, ry + scale / 2, 0);
  XSync(display, False);
}

static void button(int down) {
  XTestFakeButtonEvent(display, 1, down ? True : False, 0);
  XSync(display, False);
}

/* The window's pixels of picture region (x, y, w, h), packed 24-bit values; false on failure. */
static int read_region(int x, int y, int w, int h, uint32_t* out) {
  XImage* image = XGetImage(display, window, origin_x + x * scale, origin_y + y * scale,
                            (unsigned)(w * scale), (unsigned)(h * scale), AllPlanes, ZPixmap);
  if (image == NULL) return 0;
  for (int row = 0; row < h * scale; ++row) {
    for (int column = 0; column < w * scale; ++column) {
      out[row * w * scale + column] = (uint32_t)XGetPixel(image, column, row) & 0xFFFFFF;
    }
  }
  XDestroyImage(image);
  return 1;
}

/* The top edge of the helicopter's red body in window rows, read down picture column 30;
 * -1 when there is no red there. */
static int helicopter_top(void) {
  XImage* image = XGetImage(display, window, origin_x + 30 * scale + scale / 2, origin_y, 1,
                            (unsigned)(240 * scale), AllPlanes, ZPixmap);
  if (image == NULL) return -1;
  int top = -1;
  for (int row = 0; row < 240 * scale && top < 0; ++row) {
    const uint32_t p = (uint32_t)XGetPixel(image, 0, row);
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (r > 150 && g < 90 && b < 90) top = row;
  }
  XDestroyImage(image);
  return top;
}

static int compare_doubles(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: press_latency WINDOW change|menu|flight PRESSES [SEED]\n");
    return 2;
  }
  window = (Window)strtoul(argv[1], NULL, 0);
  const char* mode = argv[2];
  const int presses = atoi(argv[3]);
  srand(argc > 4 ? (unsigned)atoi(argv[4]) : 1);
  display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "press_latency: cannot open the display\n");
    return 1;
  }
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    fprintf(stderr, "press_latency: the X server has no XTest\n");
    return 1;
  }
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return 1;
  scale = attributes.width / 320 < attributes.height / 240 ? attributes.width / 320
                                                           : attributes.height / 240;
  if (scale < 1) return 1;
  origin_x = (attributes.width - 320 * scale) / 2;
  origin_y = (attributes.height - 240 * scale) / 2;

  const int region = 32;
  const size_t region_pixels = (size_t)region * scale * region * scale;
  uint32_t* baseline = calloc(region_pixels, sizeof *baseline);
  uint32_t* first = calloc(region_pixels, sizeof *first);
  uint32_t* current = calloc(region_pixels, sizeof *current);
  double* samples = calloc((size_t)presses, sizeof *samples);
  if (!baseline || !first || !current || !samples) return 1;
  const size_t region_bytes = region_pixels * sizeof *baseline;
  const int is_flight = strcmp(mode, "flight") == 0;
  const int is_menu = strcmp(mode, "menu") == 0;
  /* "New Game" on the menu, and the middle of the window. */
  const int px = is_flight || is_menu ? 165 : 160, py = is_flight || is_menu ? 84 : 120;
  const int rx = px - region / 2, ry = py - region / 2;
  point_at(px, py);
  if (is_menu && !read_region(rx, ry, region, region, first)) return 1;

  int taken = 0, failures = 0;
  while (taken < presses && failures < 200) {
    double latency = -1;
    if (is_flight) {
      int last = helicopter_top();
      if (last < 0) {
        /* No helicopter: start a game and let it fly. */
        point_at(px, py);
        button(1);
        pause_ms(30);
        button(0);
        pause_ms(300);
        ++failures;
        continue;
      }
      /* Sinking: press at a random moment. */
      pause_ms(random_between(40, 160));
      last = helicopter_top();
      if (last < 0) continue;
      button(1);
      const double pressed = now_ms();
      while (now_ms() - pressed < 200) {
        const int top = helicopter_top();
        if (top < 0) break;
        if (top < last) {
          latency = now_ms() - pressed;
          break;
        }
        last = top;
        pause_ms(0.2);
      }
      /* Hold long enough to climb back about to the middle, then release. */
      const int here = helicopter_top();
      const double hold = here < 0 ? 50 : 60 + (here - 110.0 * scale) / scale * 7.0;
      pause_ms(hold < 20 ? 20 : hold > 250 ? 250 : hold);
      button(0);
    } else {
      pause_ms(random_between(100, 300));
      if (!read_region(rx, ry, region, region, baseline)) return 1;
      if (is_menu && memcmp(baseline, first, region_bytes) != 0) {
        ++failures;
        pause_ms(200);
        continue;
      }
      button(1);
      const double pressed = now_ms();
      while (now_ms() - pressed < 1000) {
        if (!read_region(rx, ry, region, region, current)) return 1;
        if (memcmp(current, baseline, region_bytes) != 0) {
          latency = now_ms() - pressed;
          break;
        }
        pause_ms(0.2);
      }
      pause_ms(20);
      button(0);
      if (is_menu) {
        /* The game starts and soon crashes: wait for the menu to come back and stay still. */
        double still_since = now_ms();
        const double began = now_ms();
        while (now_ms() - began < 15000) {
          if (!read_region(rx, ry, region, region, current)) return 1;
          if (memcmp(current, first, region_bytes) != 0) still_since = now_ms();
          if (now_ms() - still_since > 500) break;
          pause_ms(20);
        }
      }
    }
    if (latency < 0) {
      ++failures;
      continue;
    }
    samples[taken++] = latency;
    printf("press %d: %.2f ms\n", taken, latency);
  }
  if (taken == 0) {
    fprintf(stderr, "press_latency: no press showed\n");
    return 1;
  }
  qsort(samples, (size_t)taken, sizeof *samples, compare_doubles);
  printf("presses=%d median_ms=%.2f p90_ms=%.2f min_ms=%.2f max_ms=%.2f\n", taken,
         samples[(taken - 1) / 2], samples[(int)(0.9 * (taken - 1) + 0.5)], samples[0],
         samples[taken - 1]);
  free(baseline);
  free(first);
  free(current);
  free(samples);
  XCloseDisplay(display);
  return taken < presses ? 1 : 0;
}
