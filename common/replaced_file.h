// The output file of a run, replaced only when the run succeeds.
//
// A regular output (or one that does not exist yet) is written to a new
// temporary file in the same folder. Only commit() puts it in place, by
// renaming it over the output's name in one step; until then the name keeps
// what it held before the run, and after any failure the temporary file is
// removed again, also when the program is ended by SIGHUP, SIGINT, SIGQUIT,
// SIGTERM, SIGPIPE, SIGXFSZ or SIGABRT. Two runs writing the same output thus
// leave one complete file of either run, never a mixture.
//
// - A new output gets the mode a plain create gives (0666 less the umask); an
//   existing one keeps its mode (and, where permitted, its owner and group).
// - Through a symbolic link, the link stays and the file it points to is
//   replaced.
// - Devices, pipes, FIFOs and terminals are written directly: they keep no
//   contents that a failure could destroy.
// - If the folder does not let a temporary file be made but the output itself
//   can be written, it is written in place, truncated at open.
//
// Every operating-system call of the tools' output files is in this type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace common {

class ReplacedFile {
 public:
  ReplacedFile() = default;
  ~ReplacedFile() { abandon(); }
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  // Prepares writing `path`; false if it cannot be written at all.
  bool open(const std::string& path);

  // Appends all `size` bytes; false if any of them could not be written.
  bool write(const void* data, std::size_t size);

  // Replaces `size` bytes already written, from `offset` on, and goes on
  // appending after them; false if that failed (a pipe cannot do it).
  bool write_at(std::uint64_t offset, const void* data, std::size_t size);

  // Makes sure every byte reached the disk and closes the file; false if
  // that failed. The output's name is not touched yet.
  bool finish();

  // After finish(): puts the file in place under the output's name. False if
  // that failed; the name is then left as it was.
  bool commit();

  // Closes the file and removes the temporary file, quietly; the output's
  // name keeps what it held before the run.
  void abandon() noexcept;

 private:
  enum class Mode { closed, replacing, in_place, direct };

  int fd_ = -1;
  Mode mode_ = Mode::closed;
  std::string target_;     // the file to replace, symbolic links followed
  std::string temporary_;  // the temporary file's name, while it exists
};

}  // namespace common
