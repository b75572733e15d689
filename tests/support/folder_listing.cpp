/*
 * Turns the state of a folder into one text that can be compared, giving each direct entry a line
 * and sorting the lines; subfolders are listed but not entered.
 */
#include "tests/support/folder_listing.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "tests/support/run_program.h"

namespace test_support {

namespace fs = std::filesystem;

namespace {

// The entry itself, not what a link points to.
std::string kind(fs::file_type type) {
  switch (type) {
    case fs::file_type::regular:
      return "file";
    case fs::file_type::directory:
      return "folder";
    case fs::file_type::symlink:
      return "link";
    default:
      return "other";
  }
}

std::string octal(fs::perms perms) {
  char text[8];
  // The mask keeps twelve bits, so four octal digits always suffice: rw-r--r-- gives 0644.
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(perms & fs::perms::mask));
  return text;
}

}  // namespace

std::string folder_listing(const std::string& folder) {
  std::vector<std::string> lines;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // symlink_status does not follow links, so a link whose target is missing is still listed, as
    // a link.
    const fs::file_status status = fs::symlink_status(entry.path());
    std::string line = entry.path().filename().string() + " " + kind(status.type()) + " " +
                       octal(status.permissions());
    if (status.type() == fs::file_type::symlink) {
      line += " -> " + fs::read_symlink(entry.path()).string();
    } else if (status.type() == fs::file_type::regular) {
      const std::string bytes = read_file(entry.path().string());
      line += " " + std::to_string(bytes.size()) + " " + hex(bytes);
    }
    lines.push_back(line);
  }
  // directory_iterator promises no order, so without sorting two listings of an unchanged folder
  // could differ.
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace test_support
