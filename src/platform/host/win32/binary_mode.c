/* Binary file mode for every program of the Windows build, as on POSIX: what a program writes
   reaches the file, pipe or console byte for byte, without a CR before each LF (the log,
   recordings, frame hashes, and the lines on standard output and error are the same bytes as
   on Linux; a Windows console starts a new line at an LF alone).
   The start-up code of mingw-w64 hands _fmode, the default mode of files the program opens,
   to the C library before main; the library's own default, text, applies only when no object
   of the program defines the variable. The standard streams are opened before that, so they
   are switched here before any constructor of the program runs. */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

#undef _fmode
int _fmode = _O_BINARY;

__attribute__((constructor(101))) static void BinaryStandardStreams(void) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}
