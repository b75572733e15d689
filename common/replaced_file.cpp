#include "common/replaced_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace common {

namespace {

// The temporary file that a signal handler removes, as a fixed buffer: the
// handler may use nothing that allocates. Only one output is open per run.
char pending_removal[PATH_MAX];
volatile sig_atomic_t removal_pending = 0;

constexpr int kFatalSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ, SIGABRT};

extern "C" void remove_temporary_and_die(int signal_number) {
  if (removal_pending != 0) unlink(pending_removal);
  // The signal is blocked while its handler runs: it takes its default
  // effect, ending the program, as soon as the handler returns.
  ::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Installs the handler for every fatal signal that is not ignored (a signal
// ignored at start, as under nohup, stays ignored).
void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal_number : kFatalSignals) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_die;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

// Holds the fatal signals off while the temporary file's name is created or
// given up, so the handler never sees a half-made state.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : kFatalSignals) sigaddset(&held, signal_number);
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

void set_pending_removal(const std::string& path) {
  removal_pending = 0;
  if (path.empty() || path.size() >= sizeof pending_removal) return;
  std::memcpy(pending_removal, path.c_str(), path.size() + 1);
  removal_pending = 1;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);  // with its slash; "/" for the root
}

// Follows symbolic links from `path` to the file they name (which need not
// exist yet). False for a loop or a link that cannot be read.
bool follow_links(std::string path, std::string& target) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      target = path;
      return true;
    }
    char link[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), link, sizeof link);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof link) return false;
    std::string next(link, static_cast<std::size_t>(length));
    path = next.front() == '/' ? next : folder_of(path) + next;
  }
  return false;
}

// A name in the target's folder that no other run picks: the process id and
// a counter, stirred with the clock in case a process id is reused.
std::string temporary_name(const std::string& target, unsigned attempt) {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const unsigned long stir =
      static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(attempt) << 20);
  const std::size_t slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  return folder_of(target) + "." + base + "." + std::to_string(getpid()) + "-" +
         std::to_string(stir % 1000000) + ".tmp";
}

// Gives the new file the existing output's owner, group and mode, as far as
// the user may; a file that did not exist keeps the mode its create gave.
void copy_ownership_and_mode(int fd, const struct stat& existing) {
  if (existing.st_uid != geteuid() || existing.st_gid != getegid()) {
    if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
      // Not permitted: the file stays the user's own; set-id bits would
      // then belong to the wrong owner, so they are not copied.
      fchmod(fd, existing.st_mode & 0777);
      return;
    }
  }
  fchmod(fd, existing.st_mode & 07777);
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t count = ::write(fd, data, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

constexpr int kWriteFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;

}  // namespace

bool ReplacedFile::open(const std::string& path) {
  abandon();
  struct stat existing {};
  const bool exists = stat(path.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return false;
  if (exists && !S_ISREG(existing.st_mode)) {
    // A device, pipe or terminal (a folder fails to open here). Opened by
    // the name given: /dev/stdout and its kind are links that only the
    // system can follow.
    fd_ = ::open(path.c_str(), kWriteFlags, 0666);
    mode_ = Mode::direct;
    return fd_ >= 0;
  }
  if (!follow_links(path, target_)) return false;

  install_handlers();
  {
    SignalsHeld held;
    for (unsigned attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      // Everything that may allocate comes before the file exists: nothing
      // may fail between its creation and its registration for removal.
      std::string name = temporary_name(target_, attempt);
      fd_ = ::open(name.c_str(), kWriteFlags | O_EXCL, 0666);
      if (fd_ >= 0) {
        temporary_.swap(name);
        set_pending_removal(temporary_);
      } else if (errno != EEXIST) {
        break;
      }
    }
  }
  if (fd_ >= 0) {
    mode_ = Mode::replacing;
    if (exists) copy_ownership_and_mode(fd_, existing);
    return true;
  }
  // The folder takes no new file: write in place if the file allows it. Any
  // other reason (a full disk, too many files) is a plain failure, before
  // the output has been touched.
  if (errno != EACCES && errno != EPERM) return false;
  fd_ = ::open(target_.c_str(), kWriteFlags, 0666);
  mode_ = Mode::in_place;
  return fd_ >= 0;
}

bool ReplacedFile::write(const void* data, std::size_t size) {
  return fd_ >= 0 && write_all(fd_, static_cast<const char*>(data), size);
}

bool ReplacedFile::write_at(std::uint64_t offset, const void* data, std::size_t size) {
  return fd_ >= 0 && lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0 &&
         write_all(fd_, static_cast<const char*>(data), size) && lseek(fd_, 0, SEEK_END) >= 0;
}

bool ReplacedFile::finish() {
  if (fd_ < 0) return false;
  // A rename can reach the disk before the data it names: make sure the data
  // is there first. (Devices and pipes need no such step.)
  bool ok = mode_ == Mode::direct || fsync(fd_) == 0;
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  return ok;
}

bool ReplacedFile::commit() {
  if (mode_ != Mode::replacing) {
    mode_ = Mode::closed;
    return true;
  }
  SignalsHeld held;
  const bool ok = rename(temporary_.c_str(), target_.c_str()) == 0;
  if (!ok) unlink(temporary_.c_str());
  set_pending_removal("");
  temporary_.clear();
  mode_ = Mode::closed;
  return ok;
}

void ReplacedFile::abandon() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) {
    SignalsHeld held;
    unlink(temporary_.c_str());
    set_pending_removal("");
    temporary_.clear();
  }
  mode_ = Mode::closed;
}

}  // namespace common
