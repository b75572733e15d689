// The output file of a run, replaced only when the run succeeds.
//
// A regular output (or one that does not exist yet) is written to a new
// temporary file in the same folder: on Linux an unnamed one (O_TMPFILE)
// where the file system has them, which no other process can open and which
// vanishes with the process however it ends; elsewhere a named one that only
// its owner can read. Only commit() puts it in place: it is linked under the
// output's name when there was no output, or exchanged with the old file in
// one step, and the folder is synced before the run counts as a success.
// Until then the name keeps what it held before the run, and after any
// failure the temporary file is removed again, also when the program is ended
// by SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ, SIGABRT, SIGSEGV or
// SIGBUS. Two runs writing the same output thus leave one complete file of
// either run, never a mixture.
//
// - A new output gets the mode a plain create gives (0666 less the umask); an
//   existing one keeps its mode, its extended attributes (ACLs among them) and,
//   where permitted, its owner and group. All of them are set before the file
//   gets a name; a run that cannot set them fails.
// - Through a symbolic link, the link stays and the file it points to is
//   replaced; the link must lead to the same file that the system opens
//   through it, so a link swapped in during the run is refused.
// - Devices, pipes, FIFOs and terminals are written directly: they keep no
//   contents that a failure could destroy.
// - If the folder does not let the output be replaced (no write permission,
//   append-only or immutable) but the output itself can be written, the bytes
//   are held in memory and written over the output in place at commit(), once
//   the whole run has succeeded.
//
// Every operating-system call of the tools' output files is in this type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

  // What the old output was, for the file that replaces it.
  struct OldOutput {
    bool exists = false;
    unsigned owner = 0;
    unsigned group = 0;
    unsigned mode = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // Extended attributes as name, value pairs (ACLs are among them).
    std::vector<std::pair<std::string, std::string>> attributes;
  };

  bool open_temporary();
  bool give_attributes();
  bool put_in_place();
  bool write_in_place();

  int fd_ = -1;
  Mode mode_ = Mode::closed;
  std::string target_;      // the file to replace, symbolic links followed
  std::string temporary_;   // the temporary file's name, while it exists
  int folder_fd_ = -1;      // the target's folder
  std::string name_;        // the target's name in its folder
  bool unnamed_ = false;    // the temporary file has no name until commit()
  bool link_only_ = false;  // the folder takes new names but keeps old ones
  bool attributes_given_ = false;
  OldOutput existing_;
  std::vector<std::uint8_t> held_;  // in place: the bytes, written at commit()
};

// True if `path` is an existing regular file that is read-only: its owner
// may not write it (chmod u-w), or on Windows it has the read-only attribute
// (attrib +r). The tools refuse such an output before they start, on both
// systems: whoever made the file read-only meant to keep it.
bool is_read_only_file(const std::string& path);

}  // namespace common
