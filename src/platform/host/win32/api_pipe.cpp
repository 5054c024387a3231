// The Windows side of the win32 host services (see api.h) that carry requests between two
// games of one user: the named pipe a running game serves, and the client's request to it.
#include <windows.h>

#include "platform/host/win32/api.h"
// After windows.h, which it builds on.
#include <sddl.h>

#include <string>

#include "platform/host/win32/api_windows.h"

namespace platform::win32 {

namespace {

std::wstring PipeName(const std::string& name) { return L"\\\\.\\pipe\\" + Wide(name); }

constexpr DWORD kMaxRequest = 64;
constexpr DWORD kServeTimeoutMs = 2000;

}  // namespace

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
    broken = !pending && error != ERROR_PIPE_CONNECTED;
    return !broken;
  }

  void Disconnect() {
    if (pending) {
      CancelIo(pipe.get());
      DWORD ignored = 0;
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
      Disconnect();
    }
  }
};

PipeServer::PipeServer(std::unique_ptr<State> state) : state_(std::move(state)) {}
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
  error = GetLastError();
  LocalFree(descriptor);
  if (pipe == INVALID_HANDLE_VALUE) return nullptr;
  auto state = std::make_unique<State>();
  state->pipe.reset(pipe);
  state->event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (state->event == nullptr || !state->Listen()) {
    error = GetLastError();
    return nullptr;
  }
  return std::unique_ptr<PipeServer>(new PipeServer(std::move(state)));
}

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
      const size_t end = s.input.find('\n');
      if (end != std::string::npos) {
        line = s.input.substr(0, end);
        return true;
      }
      if (s.input.size() >= kMaxRequest) {
        s.Disconnect();
        return false;
      }
      if (!s.pending) s.Read();
      if (s.pending) return false;
      continue;
    }
    return false;
  }
}

void PipeServer::Reply(const std::string& text) {
  State& s = *state_;
  if (text.empty()) {
    s.Disconnect();
    return;
  }
  s.phase = State::Phase::Writing;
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
  if (WaitNamedPipeW(PipeName(name).c_str(), 1)) return true;
  // Busy with another client: alive all the same.
  return GetLastError() == ERROR_SEM_TIMEOUT;
}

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
    WaitNamedPipeW(pipeName.c_str(), static_cast<DWORD>(deadline - now));
  }
  // The server must be a process of this user: a pipe of our name made by someone else gets
  // neither our request nor the right to take the foreground.
  ULONG serverId = 0;
  if (!GetNamedPipeServerProcessId(pipe.get(), &serverId)) return false;
  UniqueHandle server(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverId));
  if (server == nullptr || ProcessUserSid(server.get()) != OurSid()) return false;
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
    const DWORD wait = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    if (WaitForSingleObject(event.get(), wait) != WAIT_OBJECT_0) {
      CancelIo(pipe.get());
      GetOverlappedResult(pipe.get(), &overlapped, &done, TRUE);
      return false;
    }
    return GetOverlappedResult(pipe.get(), &overlapped, &done, FALSE) != FALSE;
  };
  std::string out = request;
  DWORD done = 0;
  if (!transfer(true, out.data(), static_cast<DWORD>(out.size()), done) || done != out.size()) {
    return false;
  }
  char buffer[16];
  while (reply.size() < 16 && reply.find('\n') == std::string::npos) {
    if (!transfer(false, buffer, sizeof buffer, done) || done == 0) break;
    reply.append(buffer, done);
  }
  return reply.find('\n') != std::string::npos;
}

}  // namespace platform::win32
