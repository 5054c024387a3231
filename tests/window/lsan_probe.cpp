// A program that leaks through SDL on purpose, for the check that the window tests' leak
// suppressions let such a leak through while they keep SDL's own start-up quiet.
//   lsan_probe start   SDL_Init and SDL_Quit only: nothing of ours leaks
//   lsan_probe leak    also creates a surface and never frees it
#include <SDL.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s start|leak\n", argv[0]);
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 3;
  }
  if (std::strcmp(argv[1], "leak") == 0) {
    SDL_Surface* forgotten =
        SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    if (forgotten == nullptr) return 4;
    forgotten = nullptr;
  }
  SDL_Quit();
  return 0;
}
