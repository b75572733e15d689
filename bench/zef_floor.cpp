// The floor for ZEF's benchmark: what any compiler of the maximal script must
// do, and nothing else. It reads the script, echoes it to standard output,
// and writes a scenario file of 65,535 bytes the way ZEF replaces its output:
// into a new file in the output's folder, then renamed over the output's
// name; with --sync the new file is synced before the rename, and with
// --sync-folder the output's folder is synced after it as well, as ZEF does.
//
//   zef_floor [--sync | --sync-folder] SCRIPT OUTPUT
//
// Built by bench/zef_bench.sh with the system's C++ compiler; not part of
// the project's programs.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {
char buffer[64 * 1024];
unsigned char scenario[65535];

bool write_all(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = write(fd, bytes, size);
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  const bool sync_folder = argc == 4 && std::strcmp(argv[1], "--sync-folder") == 0;
  const bool sync = sync_folder || (argc == 4 && std::strcmp(argv[1], "--sync") == 0);
  if (argc != 3 + (sync ? 1 : 0)) return 2;
  const char* script_path = argv[argc - 2];
  const char* output = argv[argc - 1];
  int script = open(script_path, O_RDONLY);
  if (script < 0) return 1;
  ssize_t count;
  while ((count = read(script, buffer, sizeof buffer)) > 0) {
    if (!write_all(1, buffer, static_cast<std::size_t>(count))) return 1;
  }
  char temporary[4096];
  std::snprintf(temporary, sizeof temporary, "%s.floor.tmp", output);
  int file = open(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (file < 0 || !write_all(file, scenario, sizeof scenario) || (sync && fsync(file) != 0) ||
      close(file) != 0 || std::rename(temporary, output) != 0) {
    return 1;
  }
  if (sync_folder) {
    const char* slash = std::strrchr(output, '/');
    char folder[4096] = ".";
    if (slash != nullptr)
      std::snprintf(folder, sizeof folder, "%.*s", int(slash - output + 1), output);
    const int fd = open(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0 || fsync(fd) != 0 || close(fd) != 0) return 1;
  }
  return close(script) == 0 ? 0 : 1;
}
