/* What the window tests need from X and no stock tool does without a window manager:
 *   x11_helper close WINDOW-ID       ask a window to close, as its close button does
 *                                    (a WM_DELETE_WINDOW client message)
 *   x11_helper cover X Y W H         map a black window over that part of the screen, print
 *                                    "ready ID" once it shows, and keep it until killed
 *   x11_helper nudge                 change a property of the root window every 200 ms, until
 *                                    killed, so that the window manager gets an event as often
 */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int Close(Display* display, Window window) {
  Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)deleteWindow;
  event.xclient.data.l[1] = CurrentTime;
  if (XSendEvent(display, window, False, NoEventMask, &event) == 0) {
    fprintf(stderr, "x11_helper: cannot send to window 0x%lx\n", (unsigned long)window);
    return 1;
  }
  XSync(display, False);
  return 0;
}

static volatile sig_atomic_t stopping = 0;
static void Stop(int number) {
  (void)number;
  stopping = 1;
}

static int Cover(Display* display, int x, int y, int width, int height) {
  int screen = DefaultScreen(display);
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, (unsigned)width,
                                      (unsigned)height, 0, BlackPixel(display, screen),
                                      BlackPixel(display, screen));
  XStoreName(display, window, "cover");
  XSelectInput(display, window, StructureNotifyMask | ExposureMask);
  XMapRaised(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) break;
  }
  XSync(display, False);
  printf("ready 0x%lx\n", (unsigned long)window);
  fflush(stdout);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = Stop;
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, NULL);
  sigaction(SIGINT, &action, NULL);
  while (!stopping) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
    }
    struct timespec pause = {0, 20000000};
    nanosleep(&pause, NULL);
  }
  XDestroyWindow(display, window);
  XSync(display, False);
  return 0;
}

/* openbox 3.6 can take events it looks ahead for into a queue of its own and then sleep on the
 * connection with some of them there unhandled, until another event wakes it: a new window's map
 * request may wait so for ever, and SDL with it, which waits for its window to be mapped. A
 * desktop in use wakes its manager all the time; under Xvfb this does. */
static int ServerGone(Display* display) {
  (void)display;
  exit(0); /* the X server ended first: so ends the nudging */
}

static int Nudge(Display* display) {
  XSetIOErrorHandler(ServerGone);
  Window root = DefaultRootWindow(display);
  Atom nudge = XInternAtom(display, "_TANVEK_NUDGE", False);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = Stop;
  sigaction(SIGTERM, &action, NULL);
  sigaction(SIGINT, &action, NULL);
  for (long count = 0; !stopping; ++count) {
    XChangeProperty(display, root, nudge, XA_CARDINAL, 32, PropModeReplace, (unsigned char*)&count,
                    1);
    XFlush(display);
    struct timespec pause = {0, 200000000};
    nanosleep(&pause, NULL);
  }
  XDeleteProperty(display, root, nudge);
  XSync(display, False);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: x11_helper close WINDOW-ID | cover X Y W H | nudge\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "x11_helper: cannot open display\n");
    return 1;
  }
  int result = 2;
  if (strcmp(argv[1], "close") == 0 && argc == 3) {
    result = Close(display, (Window)strtoul(argv[2], NULL, 0));
  } else if (strcmp(argv[1], "cover") == 0 && argc == 6) {
    result = Cover(display, atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
  } else if (strcmp(argv[1], "nudge") == 0 && argc == 2) {
    result = Nudge(display);
  } else {
    fprintf(stderr, "x11_helper: bad arguments\n");
  }
  XCloseDisplay(display);
  return result;
}
