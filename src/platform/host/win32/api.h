// The Windows calls the win32 host services are made of, behind plain C++ types: the files that
// implement platform/host/host.h see our Windows CE declarations (platform/wince.h), which
// cannot share a translation unit with the real <windows.h>, so only the api_*.cpp files include
// the latter: who and where we are (api_session.cpp), the pipe between two games (api_pipe.cpp)
// and files (api_files.cpp). Strings are UTF-8.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace platform::win32 {

// The running executable's full path (GetModuleFileNameW), with '/' between folders; empty
// when Windows will not say.
std::string ModuleFileName();

// What tells this user's logon session from every other: the user's SID and the session
// number, as text fit for an object name ("S-1-5-21-...-1000.1"); empty when unknown.
std::string SessionScope();

// The text of a Windows error code, without a line end.
std::string ErrorText(uint32_t code);

// A named mutex in the session's namespace (Local\NAME), held for the life of this object.
class NamedMutex {
 public:
  enum class Result { Created, Exists, Failed };
  // Creates the mutex; Exists when another process holds one of that name.
  static Result Create(const std::string& name, std::unique_ptr<NamedMutex>& mutex,
                       uint32_t& error);
  // True when some process holds a mutex of that name.
  static bool Exists(const std::string& name);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

 private:
  explicit NamedMutex(void* handle) : handle_(handle) {}
  void* handle_;
};

// The listening end of a named pipe (\\.\pipe\NAME) that only this user may open, one client
// at a time, served without ever waiting: Poll() looks at what has happened since the last call.
class PipeServer {
 public:
  // Null, with the Windows error code in error, when the pipe cannot be made (among others
  // when a pipe of that name exists already).
  static std::unique_ptr<PipeServer> Create(const std::string& name, uint32_t& error);
  ~PipeServer();
  PipeServer(const PipeServer&) = delete;
  PipeServer& operator=(const PipeServer&) = delete;

  // Accepts a client and reads its request; once a whole line is in (or 64 bytes, or after a
  // client has kept it waiting for two seconds) hands the line to answer, sends back what
  // answer returns, and lets the client go. Never blocks.
  template <typename Answer>
  void Poll(Answer&& answer) {
    std::string line;
    if (Step(line)) Reply(answer(line));
  }

 private:
  struct State;
  explicit PipeServer(std::unique_ptr<State> state);
  bool Step(std::string& line);
  void Reply(const std::string& text);
  std::unique_ptr<State> state_;
};

// Opens an existing file to read it, following links as reading does everywhere, and only
// when what opened is a regular file on a disk (GetFileType says FILE_TYPE_DISK, and it is not
// a folder): the check is made on the open handle. The stream reads in binary mode. Null with
// error set to ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_NOT_ENOUGH_MEMORY, ERROR_BAD_FILE_TYPE (not a regular file) or ERROR_OPEN_FAILED (the
// codes of host.h's OpenRegularFileToRead); size gets its size in bytes.
std::FILE* OpenRegularFileToRead(const std::string& path, int64_t& size, uint32_t& error);

// Creates the file, or empties it, to write it in binary mode from the start: the name itself
// is opened, never what a symbolic link or another reparse point there leads to, and only a
// regular file on a disk is emptied and kept. Others may read it while the stream is open, not
// write it: a second open of it for writing fails, with inUse set, and empties nothing. Null,
// with cause saying why in a few words, otherwise.
std::FILE* CreateRegularFile(const std::string& path, std::string& cause, bool& inUse);

// The Windows side of host/output_file.h's output::Create, Sync, PutInPlace and Remove: a folder
// at the name is refused; a character device (NUL, CON) is written as it is; otherwise a new file
// is created beside the name (CREATE_NEW, so nothing there is opened or followed), written in
// binary mode, flushed to the disk (FlushFileBuffers) and moved over the name with
// MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH), which replaces a file or a
// link there rather than writing through it.
std::FILE* CreateOutput(const std::string& path, std::string& temporary, std::string& cause);
bool SyncOutput(std::FILE* stream, std::string& cause);
bool MoveOutputIntoPlace(const std::string& temporary, const std::string& path, std::string& cause);
void RemoveOutput(const std::string& temporary);

// True when a pipe of that name is there to be opened (or busy with another client).
bool PipeExists(const std::string& name);

// Opens the pipe, lets its server's process take the foreground (AllowSetForegroundWindow: we
// are the program the player just started, so we may), sends request and reads one line back,
// waiting at most timeoutMs in all. False when any step fails.
bool PipeRequest(const std::string& name, const std::string& request, std::string& reply,
                 uint32_t timeoutMs);

}  // namespace platform::win32
