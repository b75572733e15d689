// Tells whether an output path would overwrite the run's own input or its
// console.
//
// The tools compare the output with the input they have already opened (so
// a name swapped in between, or an input given as /dev/stdin, is still
// recognised) and with their standard output. The check fails closed: when
// the output's state cannot be learnt for any reason but its absence, the
// run is refused rather than risk the input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace common {

// Which file an open descriptor reads or writes.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool regular = false;  // a regular file, which replacing or truncating destroys
  bool directory = false;
};

// The identity of an open descriptor; nothing if it cannot be learnt.
std::optional<FileIdentity> identify_open_file(int descriptor);

enum class OutputClash {
  none,     // the output is safe to write
  input,    // the output is the input file itself
  console,  // the output is the regular file that standard output writes
  unknown,  // the output's state could not be learnt: refuse
};

// Only regular files clash: a device such as /dev/null may be both input and
// output. A path that does not exist clashes with nothing.
OutputClash find_output_clash(const FileIdentity& input, const std::string& output_path);

}  // namespace common
