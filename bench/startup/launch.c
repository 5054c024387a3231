/* Notes the moment a program is started, then becomes it:
 *   launch FILE PROGRAM [ARGUMENT...]
 * writes CLOCK_MONOTONIC in nanoseconds to FILE and executes PROGRAM in its place, so that
 * what PROGRAM notes on the same clock tells how long it took from its exec. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: launch FILE PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  FILE* file = fopen(argv[1], "w");
  if (file == NULL) {
    perror(argv[1]);
    return 2;
  }
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  fprintf(file, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  fclose(file);
  execv(argv[2], argv + 2);
  perror(argv[2]);
  return 127;
}
