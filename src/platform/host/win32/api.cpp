// The Windows side of the win32 host services (see api.h): the only file of them that includes
// <windows.h>.
#include "platform/host/win32/api.h"

#include <windows.h>
// After windows.h, which they build on.
#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace platform::win32 {

namespace {

// The first conversion call only measures and the second fills, and because the length is passed
// explicitly no terminator is counted in n. The empty string returns early because
// MultiByteToWideChar treats a length of 0 as an error. Malformed UTF-8 does not fail here: with
// flags 0 it turns into replacement characters.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

// The reverse of Wide, with the same measure-then-fill pair of calls. The text need not be
// terminated, since length says where it ends.
std::string Narrow(const wchar_t* text, size_t length) {
  if (length == 0) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), narrow.data(), n, nullptr,
                      nullptr);
  return narrow;
}

// Win32 has two "no handle" values: CreateFileW and CreateNamedPipeW give INVALID_HANDLE_VALUE,
// while OpenProcess and CreateEventW give null. Both are let through here, so one UniqueHandle
// type serves them all.
struct HandleCloser {
  void operator()(void* handle) const {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// The SID of the user a process token belongs to, as text; empty when unknown.
std::string TokenUserSid(HANDLE token) {
  DWORD size = 0;
  // This call is meant to fail: with no buffer it only reports the size needed, which depends on
  // the length of the SID.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<unsigned char> buffer(size);
  if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
  // user->User.Sid points into buffer itself, so buffer has to live until the SID has been turned
  // into text.
  const TOKEN_USER* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(user->User.Sid, &text)) return {};
  std::string sid = Narrow(text, wcslen(text));
  LocalFree(text);
  return sid;
}

// The process handle stays the caller's; only the token opened here is closed. Empty when the
// token cannot be opened or read.
std::string ProcessUserSid(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  UniqueHandle owned(token);
  return TokenUserSid(token);
}

std::string OurSid() {
  // Looked up once per process and kept, an empty result included, so later calls cost nothing and
  // agree with each other.
  static const std::string sid = ProcessUserSid(GetCurrentProcess());
  return sid;
}

std::wstring MutexName(const std::string& name) { return L"Local\\" + Wide(name); }
std::wstring PipeName(const std::string& name) { return L"\\\\.\\pipe\\" + Wide(name); }

// The longest request in bytes, newline included; it is also the size of State's read buffer and
// of the pipe's own buffers.
constexpr DWORD kMaxRequest = 64;
// Counted from the moment a client is noticed and not renewed by later reads, so it bounds the
// whole exchange and not each step.
constexpr DWORD kServeTimeoutMs = 2000;

}  // namespace

std::string ModuleFileName() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A path that does not fit is cut and n then equals the buffer size, so only a smaller n
    // proves the path whole. The buffer starts at 260 characters and doubles up to 33280, the
    // first size past the limit below.
    if (n < buffer.size()) {
      std::string path = Narrow(buffer.data(), n);
      for (char& c : path) {
        if (c == '\\') c = '/';
      }
      return path;
    }
    // Cut to the buffer: try again with more room, up to the longest path Windows has.
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

// Session 1 of a user whose SID is S-1-5-21-7-1000 gives "S-1-5-21-7-1000.1". Both parts are
// needed: one user may be logged on in two sessions, and session numbers alone do not name the
// user.
std::string SessionScope() {
  DWORD session = 0;
  if (OurSid().empty() || !ProcessIdToSessionId(GetCurrentProcessId(), &session)) return {};
  return OurSid() + "." + std::to_string(session);
}

std::string ErrorText(uint32_t code) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function takes the address of a pointer in place of a
  // buffer, hence the cast, and the text it allocates must go back through LocalFree.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n > 0 ? Narrow(text, n) : std::string();
  if (text != nullptr) LocalFree(text);
  // System messages end with a full stop and a line break; both go, so the text can stand inside a
  // longer sentence. A code without a message becomes, for example, "error 12345".
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  if (message.empty()) message = "error " + std::to_string(code);
  return message;
}

NamedMutex::Result NamedMutex::Create(const std::string& name, std::unique_ptr<NamedMutex>& mutex,
                                      uint32_t& error) {
  // The mutex is created unowned, and nothing here ever waits on it: that the name exists is the
  // whole signal.
  HANDLE handle = CreateMutexW(nullptr, FALSE, MutexName(name).c_str());
  // Read at once, before another call can change it: CreateMutexW returns a valid handle even when
  // the name was already there, and only the last error tells the two cases apart.
  error = GetLastError();
  if (handle == nullptr) return Result::Failed;
  if (error == ERROR_ALREADY_EXISTS) {
    // The name lives as long as any handle to it is open. Keeping this one would make the mutex
    // seem held after the process that created it had gone.
    CloseHandle(handle);
    return Result::Exists;
  }
  mutex.reset(new NamedMutex(handle));
  return Result::Created;
}

bool NamedMutex::Exists(const std::string& name) {
  HANDLE handle = OpenMutexW(SYNCHRONIZE, FALSE, MutexName(name).c_str());
  // A refusal for lack of rights still proves that a mutex of this name exists.
  if (handle == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  CloseHandle(handle);
  return true;
}

NamedMutex::~NamedMutex() { CloseHandle(handle_); }

// One client's exchange as a state machine: Listening, Reading, Writing, then Listening again. At
// most one overlapped operation is under way, and while pending is set Windows may still write to
// overlapped and buffer, so neither may be reused or freed before the operation has ended.
struct PipeServer::State {
  UniqueHandle pipe;
  UniqueHandle event;
  OVERLAPPED overlapped{};
  enum class Phase { Listening, Reading, Writing } phase = Phase::Listening;
  bool pending = false;  // an overlapped operation is under way
  bool broken = false;   // the pipe can take no more clients
  char buffer[kMaxRequest] = {};
  std::string input;
  std::string output;
  ULONGLONG deadline = 0;

  // Starts waiting for the next client; false when the pipe is broken.
  bool Listen() {
    phase = Phase::Listening;
    input.clear();
    output.clear();
    ResetEvent(event.get());
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event.get();
    if (ConnectNamedPipe(pipe.get(), &overlapped)) {
      pending = false;  // a client came at once
      return true;
    }
    const DWORD error = GetLastError();
    pending = error == ERROR_IO_PENDING;
    // ERROR_PIPE_CONNECTED means that a client got in before this call. That is a success with
    // nothing pending, and Step goes straight on to read.
    broken = !pending && error != ERROR_PIPE_CONNECTED;
    return !broken;
  }

  // Lets the current client go, if there is one, and starts listening for the next. CancelIo
  // reaches only operations started by the calling thread, so the server has to be stepped,
  // answered and destroyed on one thread.
  void Disconnect() {
    if (pending) {
      CancelIo(pipe.get());
      DWORD ignored = 0;
      // Cancelling only asks. Waiting here for the operation to end makes it certain that Windows
      // is done with overlapped and buffer before Listen clears them.
      GetOverlappedResult(pipe.get(), &overlapped, &ignored, TRUE);
      pending = false;
    }
    DisconnectNamedPipe(pipe.get());
    Listen();
  }

  // Starts a read of what the client sends next.
  void Read() {
    phase = Phase::Reading;
    ResetEvent(event.get());
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event.get();
    DWORD got = 0;
    // Step reads again only while input holds fewer than 64 bytes, so room is at least 1. With 40
    // bytes in, at most 24 more are taken and input cannot pass the limit.
    const DWORD room = kMaxRequest - static_cast<DWORD>(input.size());
    if (ReadFile(pipe.get(), buffer, room, &got, &overlapped)) {
      pending = false;
      input.append(buffer, got);
      return;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING) {
      pending = true;
    } else if (error == ERROR_MORE_DATA) {
      pending = false;
      GetOverlappedResult(pipe.get(), &overlapped, &got, FALSE);
      input.append(buffer, got);
    } else {
      // Usually the client has closed its end. Disconnect leaves the phase at Listening, which
      // Step sees on its next turn round the loop.
      Disconnect();
    }
  }
};

PipeServer::PipeServer(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Any operation still under way is ended before state_ is freed, because it refers to the
// overlapped structure and the buffer inside it.
PipeServer::~PipeServer() {
  if (state_->pending) {
    CancelIo(state_->pipe.get());
    DWORD ignored = 0;
    GetOverlappedResult(state_->pipe.get(), &state_->overlapped, &ignored, TRUE);
  }
}

std::unique_ptr<PipeServer> PipeServer::Create(const std::string& name, uint32_t& error) {
  // Only this user, and the system, may open it.
  const std::string sid = OurSid();
  if (sid.empty()) {
    error = GetLastError();
    return nullptr;
  }
  // P keeps inherited entries out of the access list, and the two entries give full access (GA) to
  // our SID and to the system account (SY). Whoever is not listed is refused.
  const std::wstring sddl = L"D:P(A;;GA;;;" + Wide(sid) + L")(A;;GA;;;SY)";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    error = GetLastError();
    return nullptr;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  // The first instance only: a pipe that someone made before us under our name is not ours.
  HANDLE pipe =
      CreateNamedPipeW(PipeName(name).c_str(),
                       PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                       1, kMaxRequest, kMaxRequest, 0, &attributes);
  // Taken before LocalFree, which could overwrite it.
  error = GetLastError();
  LocalFree(descriptor);
  if (pipe == INVALID_HANDLE_VALUE) return nullptr;
  auto state = std::make_unique<State>();
  state->pipe.reset(pipe);
  // A manual-reset event: it stays set once an operation ends, so every start of a new one resets
  // it first.
  state->event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (state->event == nullptr || !state->Listen()) {
    error = GetLastError();
    return nullptr;
  }
  return std::unique_ptr<PipeServer>(new PipeServer(std::move(state)));
}

// Carries the exchange as far as it goes without waiting, and returns true only with a whole line
// in hand. The phase is then still Reading with nothing pending, so Reply has to follow before the
// next Step, or the same line would be returned again; Poll keeps that order.
bool PipeServer::Step(std::string& line) {
  State& s = *state_;
  for (;;) {
    if (s.broken) return false;
    if (s.pending) {
      DWORD got = 0;
      if (!GetOverlappedResult(s.pipe.get(), &s.overlapped, &got, FALSE)) {
        const DWORD error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE) {
          // Nothing new; a client that keeps us waiting too long is let go.
          if (s.phase != State::Phase::Listening && GetTickCount64() > s.deadline) s.Disconnect();
          return false;
        }
        if (error != ERROR_MORE_DATA) {
          // The operation has ended, though in failure, so pending is cleared first and Disconnect
          // has nothing to cancel.
          s.pending = false;
          s.Disconnect();
          return false;
        }
      }
      s.pending = false;
      if (s.phase == State::Phase::Reading) s.input.append(s.buffer, got);
      if (s.phase == State::Phase::Writing) {
        FlushFileBuffers(s.pipe.get());
        s.Disconnect();
        return false;
      }
    }
    if (s.phase == State::Phase::Listening) {
      // A client is connected.
      s.deadline = GetTickCount64() + kServeTimeoutMs;
      s.Read();
      continue;
    }
    if (s.phase == State::Phase::Reading) {
      // The newline is looked for before the size is checked, so a request of 63 characters and a
      // newline, 64 bytes in all, is still accepted. At 64 bytes without a newline the client is
      // dropped unanswered.
      const size_t end = s.input.find('\n');
      if (end != std::string::npos) {
        line = s.input.substr(0, end);
        return true;
      }
      if (s.input.size() >= kMaxRequest) {
        s.Disconnect();
        return false;
      }
      // A read that completes at once goes round the loop again to be examined; one that stays
      // pending is picked up by a later Step.
      if (!s.pending) s.Read();
      if (s.pending) return false;
      continue;
    }
    return false;
  }
}

void PipeServer::Reply(const std::string& text) {
  State& s = *state_;
  // An empty answer means that nothing is sent; the client sees the pipe close.
  if (text.empty()) {
    s.Disconnect();
    return;
  }
  s.phase = State::Phase::Writing;
  // Kept in the state and not in a local, because the write may still be reading from it after
  // Reply has returned.
  s.output = text;
  ResetEvent(s.event.get());
  s.overlapped = OVERLAPPED{};
  s.overlapped.hEvent = s.event.get();
  DWORD written = 0;
  if (WriteFile(s.pipe.get(), s.output.data(), static_cast<DWORD>(s.output.size()), &written,
                &s.overlapped)) {
    s.Disconnect();
  } else if (GetLastError() == ERROR_IO_PENDING) {
    s.pending = true;
  } else {
    s.Disconnect();
  }
}

bool PipeExists(const std::string& name) {
  // Only asks whether an instance is free and does not connect, so the server's single place is
  // not taken. The wait is 1 ms because 0 would mean the server's default time.
  if (WaitNamedPipeW(PipeName(name).c_str(), 1)) return true;
  // Busy with another client: alive all the same.
  return GetLastError() == ERROR_SEM_TIMEOUT;
}

// The deadline is fixed once at the start and shared by every step: with 500 ms allowed and 200
// spent getting a connection, 300 are left for the request and the reply together.
bool PipeRequest(const std::string& name, const std::string& request, std::string& reply,
                 uint32_t timeoutMs) {
  reply.clear();
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  const std::wstring pipeName = PipeName(name);
  UniqueHandle pipe;
  for (;;) {
    HANDLE handle = CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      pipe.reset(handle);
      break;
    }
    const ULONGLONG now = GetTickCount64();
    if (GetLastError() != ERROR_PIPE_BUSY || now >= deadline) return false;
    // The difference is above 0 here, since the line before has returned otherwise. The result is
    // not looked at: another client may take the free place first, so only opening the pipe again
    // decides.
    WaitNamedPipeW(pipeName.c_str(), static_cast<DWORD>(deadline - now));
  }
  // The server must be a process of this user: a pipe of our name made by someone else gets
  // neither our request nor the right to take the foreground.
  ULONG serverId = 0;
  if (!GetNamedPipeServerProcessId(pipe.get(), &serverId)) return false;
  UniqueHandle server(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverId));
  if (server == nullptr || ProcessUserSid(server.get()) != OurSid()) return false;
  // Granted before the request is sent, so the server already has the right when it acts on the
  // request.
  AllowSetForegroundWindow(serverId);

  UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (event == nullptr) return false;
  // One overlapped operation at a time, each waited for until the deadline.
  const auto transfer = [&](bool write, void* data, DWORD size, DWORD& done) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    ResetEvent(event.get());
    const BOOL started = write ? WriteFile(pipe.get(), data, size, nullptr, &overlapped)
                               : ReadFile(pipe.get(), data, size, nullptr, &overlapped);
    if (!started && GetLastError() != ERROR_IO_PENDING) return false;
    const ULONGLONG now = GetTickCount64();
    // Past the deadline the wait is 0, which still accepts an operation that has already finished.
    const DWORD wait = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    if (WaitForSingleObject(event.get(), wait) != WAIT_OBJECT_0) {
      CancelIo(pipe.get());
      // overlapped lives on this lambda's stack and data in the caller's, so a cancelled operation
      // has to be over before either goes away.
      GetOverlappedResult(pipe.get(), &overlapped, &done, TRUE);
      return false;
    }
    return GetOverlappedResult(pipe.get(), &overlapped, &done, FALSE) != FALSE;
  };
  // A copy, because transfer serves reads too and takes a pointer to writable data.
  std::string out = request;
  DWORD done = 0;
  if (!transfer(true, out.data(), static_cast<DWORD>(out.size()), done) || done != out.size()) {
    return false;
  }
  char buffer[16];
  // Reads go on while there is no newline and fewer than 16 bytes have come, so reply ends with at
  // most 15 + 16 = 31 bytes. It keeps its newline, and after a failure it may hold part of a line.
  while (reply.size() < 16 && reply.find('\n') == std::string::npos) {
    if (!transfer(false, buffer, sizeof buffer, done) || done == 0) break;
    reply.append(buffer, done);
  }
  return reply.find('\n') != std::string::npos;
}

namespace {

// The last-error code of a failed CreateFileW, as host.h's OpenRegularFileToRead gives it: one of
// the few codes the POSIX host can tell apart too.
uint32_t OpenError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return ERROR_FILE_NOT_FOUND;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ERROR_PATH_NOT_FOUND;
    case ERROR_ACCESS_DENIED:
    // A file that another program holds open without sharing is reported like one we have no
    // rights to.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return ERROR_ACCESS_DENIED;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ERROR_PIPE_BUSY:  // a named pipe: not a file at all
    case ERROR_BAD_DEVICE:
      return ERROR_BAD_FILE_TYPE;
    default:
      return ERROR_OPEN_FAILED;
  }
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // for a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A C stream over the open handle, which it then owns; null (the handle closed) when the C
// library cannot make one.
std::FILE* StreamOver(HANDLE handle, int flags, const char* mode) {
  // Ownership moves from the handle to the descriptor and then to the stream, and each failure
  // closes whatever holds it at that point. Callers must not close the handle afterwards, whether
  // or not they got a stream.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, mode);
  if (stream == nullptr) _close(fd);
  return stream;
}

}  // namespace

std::FILE* OpenRegularFileToRead(const std::string& path, int64_t& size, uint32_t& error) {
  // Backup semantics let a folder open too, so that it is told apart by its attributes rather
  // than by a refusal that could mean anything.
  const HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = OpenError(GetLastError());
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(handle);
    error = ERROR_BAD_FILE_TYPE;
    return nullptr;
  }
  std::FILE* file = StreamOver(handle, _O_RDONLY, "rb");
  if (file == nullptr) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4294967301 bytes.
  size =
      static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  return file;
}

std::FILE* CreateRegularFile(const std::string& path, std::string& cause, bool& inUse) {
  inUse = false;
  const std::wstring name = Wide(path);
  // OPEN_ALWAYS rather than CREATE_ALWAYS: nothing is emptied before it has been looked at.
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, which is then refused. Shared for reading
  // only, so that while this handle is open another run's open for writing fails (a sharing
  // violation) before it has emptied anything.
  const HANDLE handle =
      CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) {
      inUse = true;
      cause = "it is in use by another run of the game";
      return nullptr;
    }
    // Windows refuses to open a folder without backup semantics as "access denied", so the
    // attributes are asked to give the real cause. The error was saved above because IsFolder may
    // change the last error.
    cause = error == ERROR_ACCESS_DENIED && IsFolder(name) ? "it is a folder" : ErrorText(error);
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    cause = "it is a device, not a regular file";
  } else if (!GetFileInformationByHandle(handle, &info)) {
    cause = ErrorText(GetLastError());
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    cause = "it is a folder";
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    const bool link =
        GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
        tag.ReparseTag == IO_REPARSE_TAG_SYMLINK;
    // The tag only chooses the wording; any reparse point is refused, and if the tag cannot be
    // read the general message is used.
    cause = link ? "it is a symbolic link" : "it is a reparse point, not a regular file";
  } else if (!SetEndOfFile(handle)) {  // the handle stands at the start
    cause = ErrorText(GetLastError());
  } else {
    std::FILE* stream = StreamOver(handle, _O_WRONLY, "wb");
    if (stream == nullptr) cause = "out of memory";
    // Returns directly even when stream is null, because StreamOver has then closed the handle
    // already and the CloseHandle below would close it twice.
    return stream;
  }
  CloseHandle(handle);
  return nullptr;
}

namespace {

// Different in every call and every process, for the names of temporary files.
uint64_t Unique() {
  static uint64_t counter = 0;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // The process id in the upper half sets processes apart, and the counter sets calls apart when
  // the timer has not moved between them. The shifts and multiplication below only spread the
  // bits.
  uint64_t value = (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^
                   static_cast<uint64_t>(now.QuadPart) ^ (++counter * 0x9E3779B97F4A7C15ull);
  value ^= value >> 31;
  value *= 0xBF58476D1CE4E5B9ull;
  value ^= value >> 27;
  return value;
}

}  // namespace

std::FILE* CreateOutput(const std::string& path, std::string& temporary, std::string& cause) {
  // The separator stays with the folder: "out/a.bmp" gives "out/" and "a.bmp", and "C:a.bmp" gives
  // "C:" and "a.bmp", so a drive-relative path keeps its meaning. "out/" leaves an empty name and
  // is refused.
  const size_t cut = path.find_last_of("/\\:");
  const std::string folder = cut == std::string::npos ? "" : path.substr(0, cut + 1);
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  if (name.empty()) {
    cause = "it names a folder";
    return nullptr;
  }
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  const bool reparse =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (attributes != INVALID_FILE_ATTRIBUTES && !reparse &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    cause = "it is a folder";
    return nullptr;
  }
  if (!reparse) {
    // Only a device is kept open here: a file at the name is left as it is until the move.
    const HANDLE existing =
        CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // Failing to open is no error here: usually the name is simply free, and any real obstacle
    // shows up when the temporary file is created or moved.
    if (existing != INVALID_HANDLE_VALUE) {
      if (GetFileType(existing) == FILE_TYPE_CHAR) {
        std::FILE* stream = StreamOver(existing, _O_WRONLY, "wb");
        if (stream == nullptr) cause = "out of memory";
        // temporary is left unset for a device, as there is nothing to move into place afterwards.
        return stream;
      }
      CloseHandle(existing);
    }
  }
  // In the same folder as the target, so the final move is a rename within one volume. Cutting the
  // name to 200 bytes keeps the whole at 1 + 200 + 5 + 16 = 222, below the usual limit of 255 for
  // one name.
  const std::string prefix = folder + "." + name.substr(0, 200) + ".tmp-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(Unique()));
    const std::string candidate = prefix + suffix;
    const HANDLE handle =
        CreateFileW(Wide(candidate).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // Only a name already taken is worth another try; any other error would meet the next name
      // too.
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      cause = error == ERROR_PATH_NOT_FOUND ? "no such folder" : ErrorText(error);
      return nullptr;
    }
    std::FILE* stream = StreamOver(handle, _O_WRONLY, "wb");
    if (stream == nullptr) {
      // The caller has not been told this name yet, so the empty file has to be removed here.
      DeleteFileW(Wide(candidate).c_str());
      cause = "out of memory";
      return nullptr;
    }
    temporary = candidate;
    return stream;
  }
  cause = "no free name for a temporary file beside it";
  return nullptr;
}

// Flushes what Windows has been given, not what the C library still holds in the stream's buffer,
// so fflush has to come first. A stream with no Windows handle behind it counts as done.
bool SyncOutput(std::FILE* stream, std::string& cause) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (handle == INVALID_HANDLE_VALUE || FlushFileBuffers(handle)) return true;
  cause = ErrorText(GetLastError());
  return false;
}

// The stream should be closed by now, so that the file is complete. On failure the temporary file
// stays where it is, for RemoveOutput to delete.
bool MoveOutputIntoPlace(const std::string& temporary, const std::string& path,
                         std::string& cause) {
  const std::wstring target = Wide(path);
  if (MoveFileExW(Wide(temporary).c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  // Saved before IsFolder, whose own call may replace the last error.
  const DWORD error = GetLastError();
  cause = IsFolder(target) ? "it is a folder" : ErrorText(error);
  return false;
}

void RemoveOutput(const std::string& temporary) { DeleteFileW(Wide(temporary).c_str()); }

}  // namespace platform::win32
