/* The floor for the game's start-up: the least an SDL2 program does to show a frame in a
 * window the game's size, the way the game shows its frames (the window's own surface, no
 * renderer):
 *   minimal_window SCALE
 * initialises SDL's video, opens a 320 x 240 x SCALE window, fills its surface, hands it to
 * the window system, prints "first_frame_ns=N" (CLOCK_MONOTONIC) and exits. */
#define _POSIX_C_SOURCE 200809L
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(int argc, char** argv) {
  const int scale = argc > 1 ? atoi(argv[1]) : 4;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "minimal_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        320 * scale, 240 * scale, SDL_WINDOW_SHOWN);
  SDL_Surface* surface = window != NULL ? SDL_GetWindowSurface(window) : NULL;
  if (surface == NULL) {
    fprintf(stderr, "minimal_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, 100, 100, 255));
  SDL_UpdateWindowSurface(window);
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  printf("first_frame_ns=%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
