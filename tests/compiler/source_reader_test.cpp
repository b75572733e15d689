// The source reader over a real file, where the script arrives a buffer at a
// time: text-mode rules must hold across the buffer's edges.
#include "compiler/source_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

struct ReadBack {
  std::vector<std::string> lines;
  std::string echo;
};

ReadBack read_all(const std::string& script) {
  std::FILE* file = std::tmpfile();
  std::fwrite(script.data(), 1, script.size(), file);
  std::rewind(file);
  zef::ByteSource source(file);
  std::ostringstream console;
  zef::SourceReader reader(source, console);
  ReadBack result;
  std::string line;
  bool more = true;
  while (more) {
    more = reader.read_script_line(line);
    result.lines.push_back(line);
  }
  reader.flush_echo();
  std::fclose(file);
  result.echo = console.str();
  return result;
}

TEST(SourceReader, CarriageReturnsAtEveryBufferEdge) {
  struct Tail {
    const char* bytes;
    const char* echo;                // what the console shows of it
    std::vector<std::string> lines;  // the lines it gives, the last read included
  };
  const Tail tails[] = {
      {"x\r\nRETURN\n", "x\nRETURN\n", {"X", "RETURN", ""}},
      {"x\ry\n", "x\ry\n", {"X Y", ""}},
      {"x\r", "x\r\n", {"X "}},  // the echo of a last line gets its line feed
  };
  constexpr std::size_t kBuffer = 64 * 1024;
  // Comment lines, then blanks, so that the tail's CR falls just before, on
  // and just after the edge of the reader's buffer.
  for (std::size_t edge : {kBuffer - 2, kBuffer - 1, kBuffer, kBuffer + 1}) {
    std::string prefix;
    while (prefix.size() + 100 <= edge) prefix += ";" + std::string(98, 'c') + "\n";
    prefix += std::string(edge - prefix.size(), ' ');
    for (const Tail& tail : tails) {
      ReadBack back = read_all(prefix + tail.bytes);
      EXPECT_EQ(back.echo, prefix + tail.echo) << "edge " << edge << ", tail " << tail.echo;
      ASSERT_GE(back.lines.size(), tail.lines.size());
      std::vector<std::string> last(back.lines.end() - static_cast<long>(tail.lines.size()),
                                    back.lines.end());
      EXPECT_EQ(last, tail.lines) << "edge " << edge << ", tail " << tail.echo;
    }
  }
}

TEST(SourceReader, CtrlZEndsTheInputPastTheFirstBuffer) {
  std::string prefix;
  while (prefix.size() < 70000) prefix += ";" + std::string(98, 'c') + "\n";
  ReadBack back = read_all(prefix +
                           "RETURN\x1A"
                           "GARBAGE\n");
  EXPECT_EQ(back.lines.back(), "RETURN");
  EXPECT_EQ(back.echo, prefix + "RETURN\n");
}

}  // namespace
