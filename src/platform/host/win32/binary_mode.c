/* The C library's default file mode for every program of the Windows build: binary, as on
   POSIX, so that a file opened with "w" (the log, recordings, frame hashes) holds exactly the
   bytes written, without a CR before each LF. The start-up code of mingw-w64 hands _fmode to
   the C library before main; its own default, text, comes from the library only when no
   object of the program defines the variable. */
#include <fcntl.h>
#include <stdlib.h>

#undef _fmode
int _fmode = _O_BINARY;
