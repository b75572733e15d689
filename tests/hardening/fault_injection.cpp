// A library loaded into a program with LD_PRELOAD that makes one of its
// system or stdio calls fail, so tests can check what every single failure
// does to the program's result and files.
//
// The calls counted are open, openat, read, write, pwrite, lseek, fstat,
// stat, lstat, rename, renameat, renameat2, linkat, unlinkat, fsync,
// ftruncate, fallocate, fchmod, fchown, fsetxattr, mmap and close, and
// fopen, fread, fwrite, fflush and fclose, as the program makes them (the C
// library's own inner calls, such as malloc's mmap, are not seen).
// Settings, from the environment:
//
//   FAULT_AT=N       the Nth counted call fails: it returns the call's error
//                    value with errno EIO (ENOSPC for writes).
//   FAULT_SHORT=1    with FAULT_AT: a read, write, fread or fwrite does half
//                    of what it was asked instead (at least one byte less),
//                    and reports that as its result.
//   FAULT_MALLOC=N   the Nth malloc, counted from the program's first counted
//                    call on (so not during start-up), and every later one
//                    fail, as when memory has run out.
//   FAULT_THREADS=N  the Nth thread the program starts, and every later
//                    one, cannot be started (EAGAIN), as under a process or
//                    memory limit.
//   FAULT_PLANT=N    before the Nth counted call, a symbolic link is made at
//                    FAULT_PLANT_LINK naming FAULT_PLANT_TARGET and given to
//                    the user FAULT_PLANT_OWNER, as another user sharing the
//                    folder could do at that moment.
//   FAULT_FIRED=PATH this file is created when the fault has been injected,
//                    so a test knows whether the run got that far.
//   FAULT_TRACE=1    every counted call is listed on standard error.
//   FAULT_AFTER_END=PATH this file is created when the program reads a file
//                    again after a read of it has reached the end.
//
// A distribution's flags often carry -D_FORTIFY_SOURCE=2, whose headers
// define read and fread as inline wrappers; this file defines those names
// itself, so it is built without them. A program built with them calls
// __read_chk and __fread_chk instead, which are counted like read and fread.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern "C" void* __libc_malloc(size_t size);

namespace {

long setting(const char* name) {
  const char* text = std::getenv(name);
  return text == nullptr ? 0 : std::atol(text);
}

template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using OpenFunction = int (*)(const char*, int, ...);

void create_marker(const char* variable) {
  const char* path = std::getenv(variable);
  if (path == nullptr) return;
  static const OpenFunction real_open = real<OpenFunction>("open");
  const int fd = real_open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    static const auto real_close = real<int (*)(int)>("close");
    real_close(fd);
  }
}

std::atomic<long> calls{0};

void plant_link_at(long number) {
  static const long plant_at = setting("FAULT_PLANT");
  if (plant_at == 0 || number != plant_at) return;
  const char* link = std::getenv("FAULT_PLANT_LINK");
  const char* target = std::getenv("FAULT_PLANT_TARGET");
  if (link == nullptr || target == nullptr) return;
  if (symlink(target, link) != 0) return;
  const auto owner = static_cast<uid_t>(setting("FAULT_PLANT_OWNER"));
  if (lchown(link, owner, owner) != 0) return;
  create_marker("FAULT_FIRED");
}
std::atomic<bool> armed{false};
std::atomic<long> mallocs{0};

// Counts one call; true if this is the one that fails.
bool fails_now(const char* name) {
  armed = true;
  static const bool trace = setting("FAULT_TRACE") != 0;
  if (trace) {
    static const auto real_write = real<ssize_t (*)(int, const void*, size_t)>("write");
    char line[64];
    const int length = std::snprintf(line, sizeof line, "[%ld %s]\n", calls + 1, name);
    real_write(2, line, static_cast<size_t>(length));
  }
  static const long fault_at = setting("FAULT_AT");
  const long number = ++calls;
  plant_link_at(number);
  if (fault_at == 0 || number != fault_at) return false;
  create_marker("FAULT_FIRED");
  return true;
}

bool short_fault() {
  static const bool short_mode = setting("FAULT_SHORT") != 0;
  return short_mode;
}

int fail_with(int error) {
  errno = error;
  return -1;
}

// The descriptors a read has seen reach the end of, and the streams.
constexpr int kTrackedDescriptors = 1024;
std::atomic<bool> at_end[kTrackedDescriptors];

void note_read_result(int fd, ssize_t result) {
  if (fd < 0 || fd >= kTrackedDescriptors) return;
  if (result == 0) at_end[fd] = true;
}

void check_not_after_end(int fd) {
  if (fd >= 0 && fd < kTrackedDescriptors && at_end[fd]) create_marker("FAULT_AFTER_END");
}

void forget(int fd) {
  if (fd >= 0 && fd < kTrackedDescriptors) at_end[fd] = false;
}

// A failed stdio read or write sets the stream's error indicator, as the
// real failure would (glibc keeps it in the stream's flags).
void mark_stream_failed(FILE* file) {
  constexpr int kErrorSeen = 0x20;
  file->_flags |= kErrorSeen;
}

}  // namespace

extern "C" {

void* malloc(size_t size) __THROW {
  static const long fault_at = setting("FAULT_MALLOC");
  if (fault_at != 0 && armed) {
    const long number = ++mallocs;
    if (number >= fault_at) {
      if (number == fault_at) create_marker("FAULT_FIRED");
      errno = ENOMEM;
      return nullptr;
    }
  }
  return __libc_malloc(size);
}

int open(const char* path, int flags, ...) {
  va_list list;
  va_start(list, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(list, mode_t) : 0;
  va_end(list);
  if (fails_now("open")) return fail_with(EIO);
  static const OpenFunction real_open = real<OpenFunction>("open");
  const int fd = real_open(path, flags, mode);
  forget(fd);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list list;
  va_start(list, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(list, mode_t) : 0;
  va_end(list);
  return open(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  va_list list;
  va_start(list, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(list, mode_t) : 0;
  va_end(list);
  if (fails_now("openat")) return fail_with(EIO);
  static const auto real_openat = real<int (*)(int, const char*, int, ...)>("openat");
  const int fd = real_openat(folder, path, flags, mode);
  forget(fd);
  return fd;
}

ssize_t read(int fd, void* buffer, size_t size) {
  check_not_after_end(fd);
  static const auto real_read = real<ssize_t (*)(int, void*, size_t)>("read");
  if (fails_now("read")) {
    if (!short_fault() || size < 2) return fail_with(EIO);
    size /= 2;
  }
  const ssize_t result = real_read(fd, buffer, size);
  note_read_result(fd, result);
  return result;
}

ssize_t __read_chk(int fd, void* buffer, size_t size, size_t /*buffer_size*/) {
  return read(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, size_t size) {
  static const auto real_write = real<ssize_t (*)(int, const void*, size_t)>("write");
  if (fails_now("write")) {
    if (!short_fault() || size < 2) return fail_with(ENOSPC);
    size /= 2;
  }
  return real_write(fd, buffer, size);
}

off_t lseek(int fd, off_t offset, int whence) __THROW {
  if (fails_now("lseek")) return fail_with(EIO);
  static const auto real_lseek = real<off_t (*)(int, off_t, int)>("lseek");
  return real_lseek(fd, offset, whence);
}

off64_t lseek64(int fd, off64_t offset, int whence) __THROW {
  return lseek(fd, offset, whence);
}

int fstat(int fd, struct stat* info) __THROW {
  if (fails_now("fstat")) return fail_with(EIO);
  static const auto real_fstat = real<int (*)(int, struct stat*)>("fstat");
  return real_fstat(fd, info);
}

int fstat64(int fd, struct stat64* info) __THROW {
  static_assert(sizeof(struct stat64) == sizeof(struct stat));
  return fstat(fd, reinterpret_cast<struct stat*>(info));
}

int stat(const char* path, struct stat* info) __THROW {
  if (fails_now("stat")) return fail_with(EIO);
  static const auto real_stat = real<int (*)(const char*, struct stat*)>("stat");
  return real_stat(path, info);
}

int stat64(const char* path, struct stat64* info) __THROW {
  return stat(path, reinterpret_cast<struct stat*>(info));
}

int rename(const char* from, const char* to) __THROW {
  if (fails_now("rename")) return fail_with(EIO);
  static const auto real_rename = real<int (*)(const char*, const char*)>("rename");
  return real_rename(from, to);
}

int fsync(int fd) {
  if (fails_now("fsync")) return fail_with(EIO);
  static const auto real_fsync = real<int (*)(int)>("fsync");
  return real_fsync(fd);
}

int close(int fd) {
  static const auto real_close = real<int (*)(int)>("close");
  forget(fd);
  if (fails_now("close")) {
    real_close(fd);  // a failed close still releases the descriptor
    return fail_with(EIO);
  }
  return real_close(fd);
}

int lstat(const char* path, struct stat* info) __THROW {
  if (fails_now("lstat")) return fail_with(EIO);
  static const auto real_lstat = real<int (*)(const char*, struct stat*)>("lstat");
  return real_lstat(path, info);
}

int lstat64(const char* path, struct stat64* info) __THROW {
  return lstat(path, reinterpret_cast<struct stat*>(info));
}

int renameat(int from_folder, const char* from, int to_folder, const char* to) __THROW {
  if (fails_now("renameat")) return fail_with(EIO);
  static const auto real_renameat = real<int (*)(int, const char*, int, const char*)>("renameat");
  return real_renameat(from_folder, from, to_folder, to);
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to,
              unsigned flags) __THROW {
  if (fails_now("renameat2")) return fail_with(EIO);
  static const auto real_renameat2 =
      real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return real_renameat2(from_folder, from, to_folder, to, flags);
}

int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) __THROW {
  if (fails_now("linkat")) return fail_with(EIO);
  static const auto real_linkat = real<int (*)(int, const char*, int, const char*, int)>("linkat");
  return real_linkat(from_folder, from, to_folder, to, flags);
}

int unlinkat(int folder, const char* path, int flags) __THROW {
  if (fails_now("unlinkat")) return fail_with(EIO);
  static const auto real_unlinkat = real<int (*)(int, const char*, int)>("unlinkat");
  return real_unlinkat(folder, path, flags);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  static const auto real_pwrite = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (fails_now("pwrite")) {
    if (!short_fault() || size < 2) return fail_with(ENOSPC);
    size /= 2;
  }
  return real_pwrite(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off64_t offset) {
  return pwrite(fd, buffer, size, offset);
}

int ftruncate(int fd, off_t length) __THROW {
  if (fails_now("ftruncate")) return fail_with(EIO);
  static const auto real_ftruncate = real<int (*)(int, off_t)>("ftruncate");
  return real_ftruncate(fd, length);
}

int ftruncate64(int fd, off64_t length) __THROW {
  return ftruncate(fd, length);
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
  if (fails_now("fallocate")) return fail_with(ENOSPC);
  static const auto real_fallocate = real<int (*)(int, int, off_t, off_t)>("fallocate");
  return real_fallocate(fd, mode, offset, length);
}

int fallocate64(int fd, int mode, off64_t offset, off64_t length) {
  return fallocate(fd, mode, offset, length);
}

int fchmod(int fd, mode_t mode) __THROW {
  if (fails_now("fchmod")) return fail_with(EPERM);
  static const auto real_fchmod = real<int (*)(int, mode_t)>("fchmod");
  return real_fchmod(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group) __THROW {
  if (fails_now("fchown")) return fail_with(EIO);
  static const auto real_fchown = real<int (*)(int, uid_t, gid_t)>("fchown");
  return real_fchown(fd, owner, group);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) __THROW {
  if (fails_now("fsetxattr")) return fail_with(EIO);
  static const auto real_fsetxattr =
      real<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
  return real_fsetxattr(fd, name, value, size, flags);
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) __THROW {
  if (fails_now("mmap")) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  static const auto real_mmap = real<void* (*)(void*, size_t, int, int, int, off_t)>("mmap");
  return real_mmap(address, length, protection, flags, fd, offset);
}

void* mmap64(void* address, size_t length, int protection, int flags, int fd,
             off64_t offset) __THROW {
  return mmap(address, length, protection, flags, fd, offset);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) __THROW {
  static const long fail_from = setting("FAULT_THREADS");
  static std::atomic<long> threads{0};
  if (fail_from != 0 && ++threads >= fail_from) {
    if (threads == fail_from) create_marker("FAULT_FIRED");
    return EAGAIN;
  }
  static const auto real_pthread_create =
      real<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
  return real_pthread_create(thread, attributes, start, argument);
}

FILE* fopen(const char* path, const char* mode) {
  if (fails_now("fopen")) {
    errno = EIO;
    return nullptr;
  }
  static const auto real_fopen = real<FILE* (*)(const char*, const char*)>("fopen");
  FILE* file = real_fopen(path, mode);
  if (file != nullptr) forget(fileno(file));
  return file;
}

FILE* fopen64(const char* path, const char* mode) {
  return fopen(path, mode);
}

size_t fread(void* buffer, size_t size, size_t count, FILE* file) {
  if (feof(file) != 0) check_not_after_end(fileno(file));
  static const auto real_fread = real<size_t (*)(void*, size_t, size_t, FILE*)>("fread");
  if (fails_now("fread")) {
    if (!short_fault() || count < 2) {
      mark_stream_failed(file);
      errno = EIO;
      return 0;
    }
    count /= 2;
  }
  const size_t result = real_fread(buffer, size, count, file);
  if (feof(file) != 0) note_read_result(fileno(file), 0);
  return result;
}

size_t __fread_chk(void* buffer, size_t /*buffer_size*/, size_t size, size_t count, FILE* file) {
  return fread(buffer, size, count, file);
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* file) {
  static const auto real_fwrite = real<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
  if (fails_now("fwrite")) {
    if (!short_fault() || count < 2) {
      mark_stream_failed(file);
      errno = ENOSPC;
      return 0;
    }
    count /= 2;
  }
  return real_fwrite(buffer, size, count, file);
}

int fflush(FILE* file) {
  if (fails_now("fflush")) {
    errno = EIO;
    return EOF;
  }
  static const auto real_fflush = real<int (*)(FILE*)>("fflush");
  return real_fflush(file);
}

int fclose(FILE* file) {
  static const auto real_fclose = real<int (*)(FILE*)>("fclose");
  if (file != nullptr) forget(fileno(file));
  if (fails_now("fclose")) {
    real_fclose(file);
    errno = EIO;
    return EOF;
  }
  return real_fclose(file);
}

}  // extern "C"
