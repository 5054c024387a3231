/* The peers the window is measured beside: the least SDL2 programs that do what the game's
 * window does, the way it does it (the window's own surface, no renderer):
 *   peer_window click SCALE   repaints the whole window in another colour at each press of a
 *                             mouse button, and otherwise waits for events
 *   peer_window 60hz SCALE    repaints the whole window in another colour 60 times a second
 *   peer_window idle SCALE    shows one picture and waits for events
 * The window is 320 x 240 x SCALE (SCALE 0: as large as the display) and titled "Peer"; the
 * program ends when the window is closed or at SIGTERM. */
#define _POSIX_C_SOURCE 200809L
#include <SDL.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static volatile sig_atomic_t stop = 0;
static void on_term(int number) {
  (void)number;
  stop = 1;
}

static void paint(SDL_Window* window, int phase) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == NULL) return;
  const Uint8 level = (Uint8)(phase % 2 == 0 ? 60 : 200);
  SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, level, 100, 255 - level));
  SDL_UpdateWindowSurface(window);
}

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "click";
  const int scale = argc > 2 ? atoi(argv[2]) : 4;
  if (strcmp(mode, "click") != 0 && strcmp(mode, "60hz") != 0 && strcmp(mode, "idle") != 0) {
    fprintf(stderr, "peer_window: unknown mode %s (click, 60hz or idle)\n", mode);
    return 2;
  }
  signal(SIGTERM, on_term);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "peer_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  int width = 320 * scale;
  int height = 240 * scale;
  if (scale <= 0) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) != 0) return 1;
    width = bounds.w;
    height = bounds.h;
  }
  SDL_Window* window = SDL_CreateWindow(
      "Peer", scale <= 0 ? 0 : SDL_WINDOWPOS_CENTERED, scale <= 0 ? 0 : SDL_WINDOWPOS_CENTERED,
      width, height, SDL_WINDOW_SHOWN | (scale <= 0 ? SDL_WINDOW_BORDERLESS : 0));
  if (window == NULL) {
    fprintf(stderr, "peer_window: %s\n", SDL_GetError());
    return 1;
  }
  int phase = 0;
  paint(window, phase);
  const int every_frame = strcmp(mode, "60hz") == 0;
  Uint64 next = SDL_GetPerformanceCounter();
  const Uint64 period = SDL_GetPerformanceFrequency() / 60;
  while (!stop) {
    SDL_Event event;
    if (every_frame) {
      next += period;
      while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) stop = 1;
      }
      paint(window, ++phase);
      const Uint64 now = SDL_GetPerformanceCounter();
      if (next > now) SDL_Delay((Uint32)((next - now) * 1000 / SDL_GetPerformanceFrequency()));
      continue;
    }
    /* A timeout, so that SIGTERM is seen within a tenth of a second. */
    if (!SDL_WaitEventTimeout(&event, 100)) continue;
    if (event.type == SDL_QUIT) stop = 1;
    if (event.type == SDL_MOUSEBUTTONDOWN && strcmp(mode, "click") == 0) paint(window, ++phase);
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
      paint(window, phase);
    }
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
