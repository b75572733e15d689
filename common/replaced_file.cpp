#include "common/replaced_file.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace common {

namespace {

// The temporary file that a signal handler removes, as a folder descriptor
// and a name in a fixed buffer: the handler may use nothing that allocates.
// Only one output is open per run.
int pending_folder = -1;
char pending_name[NAME_MAX + 1];
volatile sig_atomic_t removal_pending = 0;

// The signals that end a run and that can be held off for a moment.
constexpr int kFatalSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ, SIGABRT};
// A crash: never held off (a fault while it is blocked kills at once), but
// the temporary file is removed on the way out all the same.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS};

extern "C" void remove_temporary_and_die(int signal_number) {
  if (removal_pending != 0) unlinkat(pending_folder, pending_name, 0);
  // The signal is blocked while its handler runs: it takes its default
  // effect, ending the program, as soon as the handler returns.
  ::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// A crash may come from a stack that has run out, so its handler runs on a
// stack of its own.
void install_alternate_stack() {
  static char stack[64 * 1024];
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = sizeof stack;
  sigaltstack(&alternate, nullptr);
}

// A signal ignored at start, as under nohup, stays ignored; a crash handler
// already in place (a sanitizer's, which reports the crash) is left to it.
void install_handler(int signal_number, bool only_over_default) {
  struct sigaction current {};
  if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  if (only_over_default && current.sa_handler != SIG_DFL) return;
  struct sigaction action {};
  action.sa_handler = remove_temporary_and_die;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int held : kFatalSignals) sigaddset(&action.sa_mask, held);
  sigaction(signal_number, &action, nullptr);
}

void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  install_alternate_stack();
  for (int signal_number : kFatalSignals) install_handler(signal_number, false);
  for (int signal_number : kCrashSignals) install_handler(signal_number, true);
}

// Holds the fatal signals off while the temporary file's name is created,
// given up or exchanged, so the handler never sees a half-made state.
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

void set_pending_removal(int folder, const std::string& name) {
  removal_pending = 0;
  if (name.empty() || name.size() >= sizeof pending_name) return;
  std::memcpy(pending_name, name.c_str(), name.size() + 1);
  pending_folder = folder;
  removal_pending = 1;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);  // with its slash; "/" for the root
}

std::string base_of(const std::string& path) {
  return path.substr(folder_of(path).size());
}

// Follows symbolic links from `path` to the file they name (which need not
// exist yet). False for a loop, a link that cannot be read, or a name whose
// state cannot be learnt.
bool follow_links(std::string path, std::string& target) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
      if (errno != ENOENT) return false;
      target = path;
      return true;
    }
    if (!S_ISLNK(info.st_mode)) {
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

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Finds the file that the output's name stands for: the name itself, or,
// for a symbolic link, the file it leads to. The links are read by hand to
// learn the file's own name, and the result must be the file that the
// system itself opens through the link (which applies the system's rules
// for links in shared folders): a link changed in between fails. `found`
// tells whether the file exists, and `info` is then its state.
bool resolve_output(const std::string& path, std::string& target, bool& found, struct stat& info) {
  struct stat seen {};
  if (lstat(path.c_str(), &seen) != 0) {
    if (errno != ENOENT) return false;
    target = path;
    found = false;
    return true;
  }
  if (!S_ISLNK(seen.st_mode)) {
    target = path;
    found = true;
    info = seen;
    return true;
  }
  const int reached = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (reached < 0 && errno != ENOENT) return false;
  struct stat reached_info {};
  const bool reached_something = reached >= 0;
  if (reached_something) {
    const bool known = fstat(reached, &reached_info) == 0;
    ::close(reached);
    if (!known || !S_ISREG(reached_info.st_mode)) return false;
  }
  if (!follow_links(path, target)) return false;
  struct stat named {};
  if (lstat(target.c_str(), &named) != 0) {
    // A link to nothing: the system found nothing either.
    if (errno != ENOENT || reached_something) return false;
    found = false;
    return true;
  }
  if (!reached_something || !S_ISREG(named.st_mode) || !same_file(named, reached_info)) {
    return false;
  }
  found = true;
  info = named;
  return true;
}

// The folder's flags, where its file system keeps them; 0 where it does not.
int folder_flags(int folder) {
  int flags = 0;
  if (ioctl(folder, FS_IOC_GETFLAGS, &flags) != 0) return 0;
  return flags;
}

// Opens the folder for the calls that name files in it, and for its sync.
// A folder that may be searched but not read can still be written in.
int open_folder(const std::string& folder) {
  const char* name = folder.empty() ? "." : folder.c_str();
  const int fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 || errno != EACCES) return fd;
  return ::open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// A name in the target's folder that no other run picks: the process id and
// a counter, stirred with the clock in case a process id is reused. The
// output's own name is shortened so that the whole fits a folder entry.
std::string temporary_name(const std::string& base, unsigned attempt) {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const unsigned long stir =
      static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(attempt) << 20);
  const std::string suffix =
      "." + std::to_string(getpid()) + "-" + std::to_string(stir % 1000000) + ".tmp";
  const std::size_t room = NAME_MAX - 1 - suffix.size();
  return "." + base.substr(0, room) + suffix;
}

// The extended attributes of `path` (not following a link), ACLs among
// them; false if they cannot be read. A file system without them has none.
bool read_attributes(const std::string& path,
                     std::vector<std::pair<std::string, std::string>>& attributes) {
  std::string names;
  for (;;) {
    const ssize_t size = llistxattr(path.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = llistxattr(path.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return false;  // grown in between: ask again
  }
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.c_str() + at);
    at += name.size() + 1;
    if (name.empty()) continue;
    std::string value;
    for (;;) {
      const ssize_t size = lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
      if (size < 0) return false;
      value.resize(static_cast<std::size_t>(size));
      const ssize_t got = lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
      if (got >= 0) {
        value.resize(static_cast<std::size_t>(got));
        break;
      }
      if (errno != ERANGE) return false;
    }
    attributes.emplace_back(name, std::move(value));
  }
  return true;
}

mode_t current_umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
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

bool write_all_at(int fd, const std::uint8_t* data, std::size_t size) {
  off_t offset = 0;
  while (size > 0) {
    const ssize_t count = ::pwrite(fd, data, size, offset);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    data += count;
    offset += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

// The name under which the system reaches an open descriptor's file, for
// giving an unnamed file its name.
std::string descriptor_path(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// Whether an unnamed temporary file can be given a name at the end.
bool can_name_unnamed_files() {
  return access("/proc/self/fd", X_OK) == 0;
}

// Errors of an O_TMPFILE open that say only that the file system or the
// system has no unnamed files: a named temporary file is made instead.
bool lacks_unnamed_files(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

}  // namespace

bool ReplacedFile::open(const std::string& path) {
  abandon();
  struct stat state {};
  if (stat(path.c_str(), &state) != 0) {
    if (errno != ENOENT) return false;
  } else if (!S_ISREG(state.st_mode)) {
    // A device, pipe or terminal (a folder fails to open here). Opened by
    // the name given: /dev/stdout and its kind are links that only the
    // system can follow.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    mode_ = Mode::direct;
    return fd_ >= 0;
  }

  bool found = false;
  struct stat info {};
  if (!resolve_output(path, target_, found, info)) return false;
  name_ = base_of(target_);
  if (name_.empty() || name_ == "." || name_ == "..") return false;
  existing_ = OldOutput{};
  if (found) {
    existing_.exists = true;
    existing_.owner = info.st_uid;
    existing_.group = info.st_gid;
    existing_.mode = info.st_mode & 07777;
    existing_.device = info.st_dev;
    existing_.inode = info.st_ino;
    if (!read_attributes(target_, existing_.attributes)) return false;
  } else {
    existing_.mode = 0666 & ~current_umask();
  }
  folder_fd_ = open_folder(folder_of(target_));
  if (folder_fd_ < 0) return false;

  // An append-only folder takes new names but lets none be replaced or
  // removed; an immutable one takes nothing.
  const int flags = folder_flags(folder_fd_);
  const bool locked = (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
  link_only_ = (flags & FS_APPEND_FL) != 0;
  install_handlers();
  if (!(locked && found) && open_temporary()) {
    mode_ = Mode::replacing;
    // An unnamed file can take the old file's attributes at once: nobody
    // can open it before it has its name.
    // A new unnamed file already has the mode its create gave.
    if (unnamed_ && !found) attributes_given_ = true;
    if (unnamed_ && found && !give_attributes()) {
      abandon();
      return false;
    }
    return true;
  }
  // The folder takes no new file: write in place if the file allows it. Any
  // other reason (a full disk, too many files) is a plain failure, before
  // the output has been touched.
  if (!found || !(locked || errno == EACCES || errno == EPERM)) return false;
  fd_ = openat(folder_fd_, name_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat opened {};
  if (fd_ < 0 || fstat(fd_, &opened) != 0 || opened.st_dev != existing_.device ||
      opened.st_ino != existing_.inode) {
    abandon();
    return false;
  }
  mode_ = Mode::in_place;
  return true;
}

// An unnamed file where the file system has them, else a named one that
// only its owner may open.
bool ReplacedFile::open_temporary() {
  if (can_name_unnamed_files()) {
    // A new output gets the mode and ACL that a plain create in the folder
    // gives: nobody else can open the file before it has its name.
    const mode_t create_mode = existing_.exists ? 0600 : 0666;
    fd_ = openat(folder_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, create_mode);
    if (fd_ >= 0) {
      unnamed_ = true;
      return true;
    }
    if (!lacks_unnamed_files(errno)) return false;
  }
  if (link_only_) {
    // A named file could not be removed again after a failure.
    errno = EPERM;
    return false;
  }
  SignalsHeld held;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    // Everything that may allocate comes before the file exists: nothing
    // may fail between its creation and its registration for removal.
    std::string name = temporary_name(name_, attempt);
    fd_ = openat(folder_fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      temporary_.swap(name);
      set_pending_removal(folder_fd_, temporary_);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// The old output's owner, group, extended attributes and mode, or the mode
// a new output gets. Failing to give the owner is allowed (the user may not
// give files away): the file then stays the user's own, without set-id
// bits, which would belong to the wrong owner. Any other failure fails.
bool ReplacedFile::give_attributes() {
  attributes_given_ = true;
  bool owner_kept = true;
  if (existing_.exists && (existing_.owner != geteuid() || existing_.group != getegid())) {
    if (fchown(fd_, existing_.owner, existing_.group) != 0) {
      if (errno != EPERM) return false;
      owner_kept = false;
    }
  }
  for (const auto& [name, value] : existing_.attributes) {
    if (fsetxattr(fd_, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return fchmod(fd_, owner_kept ? existing_.mode : existing_.mode & 0777) == 0;
}

bool ReplacedFile::write(const void* data, std::size_t size) {
  if (fd_ < 0) return false;
  if (mode_ == Mode::in_place) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    held_.insert(held_.end(), bytes, bytes + size);
    return true;
  }
  return write_all(fd_, static_cast<const char*>(data), size);
}

bool ReplacedFile::write_at(std::uint64_t offset, const void* data, std::size_t size) {
  if (fd_ < 0) return false;
  if (mode_ == Mode::in_place) {
    if (offset > held_.size()) return false;
    if (offset + size > held_.size()) held_.resize(offset + size);
    std::memcpy(held_.data() + offset, data, size);
    return true;
  }
  return lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0 &&
         write_all(fd_, static_cast<const char*>(data), size) && lseek(fd_, 0, SEEK_END) >= 0;
}

bool ReplacedFile::finish() {
  if (fd_ < 0) return false;
  // In place, nothing is written before commit().
  if (mode_ == Mode::in_place) return true;
  bool ok = true;
  if (mode_ == Mode::replacing) {
    // A named temporary file gets its final mode only now, with its data
    // complete; up to here only its owner could open it.
    if (!attributes_given_ && !give_attributes()) ok = false;
    // A rename can reach the disk before the data it names: make sure the
    // data is there first. (Devices and pipes need no such step.)
    if (ok && fsync(fd_) != 0) ok = false;
    // An unnamed file is given its name through its descriptor.
    if (unnamed_) return ok;
  }
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  return ok;
}

bool ReplacedFile::commit() {
  bool ok = true;
  if (mode_ == Mode::in_place) {
    ok = write_in_place();
  } else if (mode_ == Mode::replacing) {
    SignalsHeld held;
    ok = put_in_place();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) {
      unlinkat(folder_fd_, temporary_.c_str(), 0);
      set_pending_removal(-1, "");
      temporary_.clear();
    }
  }
  abandon();
  return ok;
}

// Gives the complete file the output's name, then syncs the folder so that
// the new name survives a power cut. The old output is exchanged with the
// new file in one step and only then removed, so that, if the folder cannot
// be synced or the old file cannot be removed, the old one can be put back.
bool ReplacedFile::put_in_place() {
  if (unnamed_) {
    const std::string proc = descriptor_path(fd_);
    if (linkat(AT_FDCWD, proc.c_str(), folder_fd_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      if (fsync(folder_fd_) == 0) return true;
      // Undone if it can be; if not, the new file stays complete in place.
      return unlinkat(folder_fd_, name_.c_str(), 0) != 0;
    }
    // An output made meanwhile is exchanged like any other.
    if (errno != EEXIST || link_only_) return false;
    for (unsigned attempt = 0; attempt < 100 && temporary_.empty(); ++attempt) {
      std::string name = temporary_name(name_, attempt);
      if (linkat(AT_FDCWD, proc.c_str(), folder_fd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temporary_.swap(name);
        set_pending_removal(folder_fd_, temporary_);
      } else if (errno != EEXIST) {
        return false;
      }
    }
    if (temporary_.empty()) return false;
  }
  const char* temporary = temporary_.c_str();
  const char* name = name_.c_str();
  if (renameat2(folder_fd_, temporary, folder_fd_, name, RENAME_EXCHANGE) == 0) {
    if (fsync(folder_fd_) == 0 && unlinkat(folder_fd_, temporary, 0) == 0) {
      set_pending_removal(-1, "");
      temporary_.clear();
      return true;
    }
    // The old file back under its name, and the new one removed by the
    // caller. If even that fails, the new file stays, complete, and the old
    // one must not be removed.
    if (renameat2(folder_fd_, temporary, folder_fd_, name, RENAME_EXCHANGE) == 0) {
      fsync(folder_fd_);
      return false;
    }
    set_pending_removal(-1, "");
    temporary_.clear();
    return true;
  }
  // No output to exchange with, or a file system that cannot exchange.
  if (errno != ENOENT && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  const bool replaced_one = errno != ENOENT;
  if (renameat(folder_fd_, temporary, folder_fd_, name) != 0) return false;
  set_pending_removal(-1, "");
  temporary_.clear();
  if (fsync(folder_fd_) == 0 || replaced_one) return true;
  return unlinkat(folder_fd_, name, 0) != 0;
}

// Writes the held bytes over the output, after the whole run has
// succeeded. Whatever can be known to fail is tried before the first byte
// changes: the file-size limit, and the room on the disk, reserved.
bool ReplacedFile::write_in_place() {
  const std::size_t size = held_.size();
  struct rlimit limit {};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      size > limit.rlim_cur) {
    return false;
  }
  if (size > 0 && fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    return false;
  }
  SignalsHeld held;
  return write_all_at(fd_, held_.data(), size) && ftruncate(fd_, static_cast<off_t>(size)) == 0 &&
         fsync(fd_) == 0;
}

void ReplacedFile::abandon() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) {
    SignalsHeld held;
    unlinkat(folder_fd_, temporary_.c_str(), 0);
    set_pending_removal(-1, "");
    temporary_.clear();
  }
  if (folder_fd_ >= 0) ::close(folder_fd_);
  folder_fd_ = -1;
  std::vector<std::uint8_t>().swap(held_);
  unnamed_ = false;
  link_only_ = false;
  attributes_given_ = false;
  mode_ = Mode::closed;
}

bool is_read_only_file(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0;
}

}  // namespace common
