// One instance per window class and title, across the processes of one user.
//
// Creating a top-level window takes an exclusive flock on
//   <dir>/tanvek-<class>_<title>-<hash>.lock
// (class and title cut down to [A-Za-z0-9_-], the hash of their exact text keeping different
// names apart) and keeps it for the life of the process, so of two starts at the same moment
// only one gets its window. The holder then listens on a UNIX stream socket beside it,
// <dir>/tanvek-<class>_<title>-<hash>.sock, polled without waiting from PeekMessageW, through
// which another process asks it to raise its window:
//   client: "raise\n"   server: "ok\n", then it closes the connection.
// Only connections from our own user id are served (checked with SO_PEERCRED on both sides).
// A socket left behind by a crashed instance is removed and bound again by whoever next holds
// the lock; FindWindowW sees a window only while the lock is held and the socket accepts.
// (To tell, it takes a shared lock for an instant; a start that tries its exclusive lock in
// that instant fails, while the looker, having found no holder, goes on to start: still one.)
//
// <dir> is $XDG_RUNTIME_DIR when that is an absolute path; otherwise a private directory
// <base>/tanvek-<uid>, created with mode 0700 and used only while it is a real directory (not
// a symbolic link) owned by us with exactly that mode. <base> is $TANVEK_RUNTIME_BASE when
// that is an absolute path (for tests), else /tmp.
//
// Another user can create <base>/tanvek-<uid> first (as a directory, a file or a link), and no
// directory of ours can then be made there. The lock and the endpoint then become one socket in
// Linux's abstract namespace, which no file can occupy: "\0tanvek-<uid>-<hash of the socket
// path>". Binding it is exclusive and it goes with its process, so it serves as the lock; its
// holder is taken for an instance only when SO_PEERCRED names our own user, so another user who
// binds the name first can keep us from being protected, never stand in for us. The game says
// once on stderr that it uses it, or, when even that name is held by someone else, that it runs
// without single-instance protection. Either way of holding is seen by the other: a start with
// the directory also looks for a holder of the abstract name.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/driver.h"
#include "platform/host/host.h"
#include "platform/host/linux/instance_serving.h"
#include "platform/host/posix/own_folder.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
using host::Claim;

constexpr size_t kMaxConnections = 8;
constexpr size_t kMaxRequest = 64;
constexpr auto kServeTimeout = std::chrono::seconds(2);
constexpr int kClientTimeoutSeconds = 2;
constexpr auto kPollInterval = std::chrono::milliseconds(5);

struct Owned {
  std::string name;
  int lockFd = -1;
  int listenFd = -1;
  std::string socketPath;
};

struct Connection {
  int fd = -1;
  std::string input;
  Clock::time_point deadline;
};

std::vector<Owned> owned;
std::vector<Connection> connections;
std::string foundSocket;  // endpoint of the instance FindWindowW found last
bool warned = false;
Clock::time_point nextPoll;
// Until when a driver's sleep watches the sockets (InstanceEndpointDescriptors).
Clock::time_point watchedUntil;
constexpr auto kWatchLapse = std::chrono::seconds(1);

void Say(const std::string& line) {
  if (warned) return;
  warned = true;
  std::fprintf(stderr, "tanvek: %s\n", line.c_str());
}

void Warn(const std::string& text) { Say("running without single-instance protection: " + text); }

// True when dir is a real directory (not a link) of ours that no one else can enter.
bool IsPrivateDirectory(const std::string& dir, std::string& why) {
  return host::IsOwnFolder(dir, host::Others::Barred, why);
}

// The directory for locks and endpoints; false with the reason when none can be used.
bool RuntimeDirectory(std::string& dir, std::string& why) {
  // The user's runtime directory, when it is what it should be: ours alone. Otherwise the
  // private fallback below, so that no other user can hold our lock or answer on our socket.
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/' && IsPrivateDirectory(xdg, why)) {
    dir = xdg;
    return true;
  }
  const char* base = std::getenv("TANVEK_RUNTIME_BASE");
  dir = (base != nullptr && base[0] == '/') ? base : "/tmp";
  dir += "/tanvek-" + std::to_string(geteuid());
  if (mkdir(dir.c_str(), 0700) == 0) {
    // The umask may have taken bits away; put exactly 0700 back.
    if (chmod(dir.c_str(), 0700) != 0) {
      why = dir + ": " + std::strerror(errno);
      return false;
    }
  } else if (errno != EEXIST) {
    why = dir + ": " + std::strerror(errno);
    return false;
  }
  return IsPrivateDirectory(dir, why);
}

// The abstract name that stands for the socket path when no directory can hold it: short and
// of a fixed length, whatever the path. (FNV-1a, 64 bits.)
std::string AbstractName(const std::string& socketPath) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : socketPath) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char name[64];
  std::snprintf(name, sizeof name, "tanvek-%u-%016llx", static_cast<unsigned>(geteuid()),
                static_cast<unsigned long long>(hash));
  return std::string(1, '\0') + name;
}

bool IsAbstract(const std::string& endpoint) { return !endpoint.empty() && endpoint[0] == '\0'; }

// The address of an endpoint, a path or (after a NUL) an abstract name; its length, or 0 when
// it does not fit.
socklen_t SocketAddress(const std::string& endpoint, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  if (endpoint.size() >= sizeof address.sun_path) return 0;
  std::memcpy(address.sun_path, endpoint.data(), endpoint.size());
  // An abstract name is exactly its bytes; a path ends at its terminator.
  return IsAbstract(endpoint)
             ? static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + endpoint.size())
             : static_cast<socklen_t>(sizeof address);
}

bool SameUser(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
         peer.uid == geteuid();
}

// Binds a fresh listening socket at path; whoever calls this holds the lock, so whatever
// lies there is a stale endpoint of an earlier holder.
int Listen(const std::string& path) {
  sockaddr_un address;
  const socklen_t length = SocketAddress(path, address);
  if (length == 0) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      chmod(path.c_str(), 0600) != 0 || listen(fd, static_cast<int>(kMaxConnections)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

enum class Holder { None, Ours, Another };

// Who listens on an abstract name: nobody (or nobody yet: bound, not listening), our own
// user, or another.
Holder HolderOf(const std::string& name) {
  sockaddr_un address;
  const socklen_t length = SocketAddress(name, address);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (length == 0 || fd < 0) {
    if (fd >= 0) close(fd);
    return Holder::None;
  }
  Holder holder = Holder::None;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
    holder = SameUser(fd) ? Holder::Ours : Holder::Another;
  }
  close(fd);
  return holder;
}

// Claims the abstract name that stands in for the directory: bound, it is ours; held by our
// own user, another instance runs. Bound by someone who does not listen (yet), it is tried a
// few times: an instance of ours listens within moments of binding, and one that has just
// ended frees the name.
Claim ClaimAbstract(const std::string& name, const std::string& endpoint, const std::string& why) {
  constexpr int kAttempts = 50;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    sockaddr_un address;
    const socklen_t length = SocketAddress(endpoint, address);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) break;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
        listen(fd, static_cast<int>(kMaxConnections)) == 0) {
      Say(why + "; single-instance protection goes through an abstract socket instead");
      owned.push_back(Owned{name, -1, fd, endpoint});
      return Claim::Owned;
    }
    const int error = errno;
    close(fd);
    if (error != EADDRINUSE) break;
    switch (HolderOf(endpoint)) {
      case Holder::Ours:
        return Claim::HeldElsewhere;
      case Holder::Another:
        Warn(why + ", and another user holds its stand-in socket");
        return Claim::Unavailable;
      case Holder::None:
        usleep(1000);
        break;
    }
  }
  Warn(why + ", and its stand-in socket cannot be bound");
  return Claim::Unavailable;
}

void CloseConnection(Connection& connection) {
  close(connection.fd);
  connection.fd = -1;
}

// Reads what has arrived; answers and closes once a whole request is in.
void Serve(Connection& connection, Clock::time_point now) {
  char buffer[kMaxRequest];
  const ssize_t n = recv(connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    if (now > connection.deadline) CloseConnection(connection);
    return;
  }
  if (n <= 0) {
    CloseConnection(connection);
    return;
  }
  connection.input.append(buffer, static_cast<size_t>(n));
  const size_t end = connection.input.find('\n');
  if (end == std::string::npos) {
    if (connection.input.size() >= kMaxRequest) CloseConnection(connection);
    return;
  }
  if (connection.input.compare(0, end, "raise") == 0 && end == 5) {
    if (CurrentDriver() != nullptr) CurrentDriver()->Raise();
    static const char kOk[] = "ok\n";
    (void)send(connection.fd, kOk, sizeof kOk - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
  }
  CloseConnection(connection);
}

}  // namespace

namespace host {

namespace {

// At exit the endpoint goes with the process that made it (not with a forked child), so a
// normal end leaves no stale socket behind.
void RegisterExitCleanup() {
  static const pid_t claimer = [] {
    std::atexit([] {
      if (getpid() == claimer) ResetInstances();
    });
    return getpid();
  }();
  (void)claimer;
}

}  // namespace

Claim ClaimInstance(const std::u16string& className, const std::u16string& windowName) {
  const std::string name = InstanceName(className, windowName, "");
  for (const Owned& o : owned) {
    if (o.name == name) return Claim::Owned;
  }
  std::string dir;
  std::string why;
  const bool haveDirectory = RuntimeDirectory(dir, why);
  const std::string socketPath = dir + "/" + name + ".sock";
  const std::string standIn = AbstractName(socketPath);
  if (!haveDirectory) {
    RegisterExitCleanup();
    return ClaimAbstract(name, standIn, why);
  }
  const std::string lockPath = dir + "/" + name + ".lock";
  const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd < 0) {
    Warn(lockPath + ": " + std::strerror(errno));
    return Claim::Unavailable;
  }
  if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(lockFd);
    if (error == EWOULDBLOCK) return Claim::HeldElsewhere;
    Warn(lockPath + ": " + std::strerror(error));
    return Claim::Unavailable;
  }
  // An instance that started while the directory could not be used holds the stand-in.
  if (HolderOf(standIn) == Holder::Ours) {
    close(lockFd);
    return Claim::HeldElsewhere;
  }
  RegisterExitCleanup();
  Owned claim;
  claim.name = name;
  claim.lockFd = lockFd;
  claim.socketPath = socketPath;
  // Without an endpoint the lock still keeps a second instance out; it just cannot be raised.
  claim.listenFd = Listen(claim.socketPath);
  if (claim.listenFd < 0) {
    std::fprintf(stderr, "tanvek: a second start cannot bring this one to the front: %s: %s\n",
                 claim.socketPath.c_str(),
                 claim.socketPath.size() >= sizeof(sockaddr_un{}.sun_path) ? "path too long"
                                                                           : std::strerror(errno));
  }
  owned.push_back(claim);
  return Claim::Owned;
}

// True when an instance holds the lock in dir and listens on the socket beside it.
bool DirectoryInstanceAnswers(const std::string& dir, const std::string& name) {
  const std::string lockPath = dir + "/" + name + ".lock";
  const int lockFd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (lockFd < 0) return false;
  // A lock we can share is a lock nobody holds: no instance, whatever socket lies about.
  const bool held = flock(lockFd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(lockFd);
  if (!held) return false;
  sockaddr_un address;
  const socklen_t length = SocketAddress(dir + "/" + name + ".sock", address);
  if (length == 0) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int result = connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
  // EAGAIN: the listener's backlog is full, so it is alive, only busy.
  const bool answers = result == 0 || errno == EAGAIN;
  close(fd);
  return answers;
}

bool FindRemoteInstance(const std::u16string& className, const std::u16string& windowName) {
  foundSocket.clear();
  std::string dir;
  std::string why;
  const bool haveDirectory = RuntimeDirectory(dir, why);
  const std::string name = InstanceName(className, windowName, "");
  const std::string socketPath = dir + "/" + name + ".sock";
  if (haveDirectory && DirectoryInstanceAnswers(dir, name)) {
    foundSocket = socketPath;
    return true;
  }
  const std::string standIn = AbstractName(socketPath);
  if (HolderOf(standIn) == Holder::Ours) {
    foundSocket = standIn;
    return true;
  }
  return false;
}

bool RaiseRemoteInstance() {
  sockaddr_un address;
  const socklen_t length = foundSocket.empty() ? 0 : SocketAddress(foundSocket, address);
  if (length == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  timeval timeout{kClientTimeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  bool raised = false;
  static const char kRaise[] = "raise\n";
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && SameUser(fd) &&
      send(fd, kRaise, sizeof kRaise - 1, MSG_NOSIGNAL) == sizeof kRaise - 1) {
    std::string reply;
    char buffer[16];
    ssize_t n;
    while (reply.size() < 16 && reply.find('\n') == std::string::npos &&
           (n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
      reply.append(buffer, static_cast<size_t>(n));
    }
    raised = reply == "ok\n";
  }
  close(fd);
  return raised;
}

namespace {

void AcceptAndServe() {
  for (const Owned& o : owned) {
    if (o.listenFd < 0) continue;
    for (size_t accepted = 0; accepted < kMaxConnections; ++accepted) {
      const int fd = accept4(o.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) break;
      if (!SameUser(fd)) {
        close(fd);
        continue;
      }
      AdoptConnection(fd);
    }
  }
  ServeConnections();
}

}  // namespace

void PollInstanceEndpoints() {
  if (owned.empty()) return;
  // The main loop looks at an empty queue on every pass; a look at the sockets costs a system
  // call, so take one at most every few milliseconds.
  const Clock::time_point now = Clock::now();
  if (now < nextPoll) return;
  // A driver that sleeps on the sockets is woken by a new peer and looks then; the peers being
  // served are still looked at here, for the ones that keep us waiting too long.
  if (connections.empty() && now < watchedUntil) return;
  nextPoll = now + kPollInterval;
  AcceptAndServe();
}

int InstanceEndpointDescriptors(int* fds, int capacity) {
  // Whoever asks sleeps on them from now on; asked no more, the passes look again.
  if (!owned.empty()) watchedUntil = Clock::now() + kWatchLapse;
  int count = 0;
  const auto add = [&](int fd) {
    if (fd >= 0 && count < capacity) fds[count++] = fd;
  };
  for (const Owned& o : owned) add(o.listenFd);
  for (const Connection& connection : connections) add(connection.fd);
  return count;
}

void PollInstanceEndpointsNow() {
  if (owned.empty()) return;
  nextPoll = Clock::now() + kPollInterval;
  AcceptAndServe();
}

void AdoptConnection(int fd) {
  if (connections.size() >= kMaxConnections) {
    close(fd);
    return;
  }
  connections.push_back(Connection{fd, {}, Clock::now() + kServeTimeout});
}

void ServeConnections() {
  const Clock::time_point now = Clock::now();
  for (Connection& connection : connections) Serve(connection, now);
  std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
}

void ResetInstances() {
  for (Connection& connection : connections) CloseConnection(connection);
  connections.clear();
  for (Owned& o : owned) {
    if (o.listenFd >= 0) {
      close(o.listenFd);
      if (!IsAbstract(o.socketPath)) unlink(o.socketPath.c_str());
    }
    if (o.lockFd >= 0) close(o.lockFd);
  }
  owned.clear();
  foundSocket.clear();
  warned = false;
  nextPoll = Clock::time_point{};
  watchedUntil = Clock::time_point{};
}

}  // namespace host

}  // namespace platform
