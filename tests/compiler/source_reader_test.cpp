// The source reader over a real file, where the script arrives a buffer at a
// time: text-mode rules must hold across the buffer's edges.
#include "compiler/source_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "compiler/compiler.h"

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
  zef::SourceReader reader(source, &console);
  ReadBack result;
  zef::ScriptLine line;
  bool more = true;
  while (more) {
    more = reader.read_script_line(line);
    result.lines.push_back(line.text);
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

TEST(SourceReader, ReadsAlikeInChunksOfAnySize) {
  const std::string scripts[] = {
      "START:\r\nPRINT \"Hi\r\tthere\"\r\r\nGOTO START\r",
      "print \"abc\nRETURN\rX\n\x1A"
      "MENU\n",
      "A := B +\r\n C\r\nbogus\r\n",
      std::string(254, ' ') + "RETURN\r\n" + std::string(256, 'x') + "\r\n",
  };
  for (const std::string& script : scripts) {
    zef::ByteSource whole(script);
    zef::MemoryScenarioFile whole_file;
    std::ostringstream whole_console;
    int whole_status = zef::compile_source(whole, whole_file, whole_console).status;
    for (std::size_t chunk : {1, 2, 3, 5, 64}) {
      zef::ByteSource source(script, chunk);
      zef::MemoryScenarioFile file;
      std::ostringstream console;
      EXPECT_EQ(zef::compile_source(source, file, console).status, whole_status);
      EXPECT_EQ(console.str(), whole_console.str()) << "chunk " << chunk;
      EXPECT_EQ(file.bytes(), whole_file.bytes()) << "chunk " << chunk;
    }
  }
}

}  // namespace

namespace {

// Every stored character knows the column it came from, however the script
// arrives; the line as written is kept without its CR LF.
TEST(SourceReader, KeepsTheColumnOfEveryStoredCharacter) {
  const std::string script =
      "  \tif x\"a\x01"
      "b\"c\r\nRETURN";
  const std::uint32_t expected[] = {4, 5, 6, 7, 8, 9, 11, 12, 13};
  for (std::size_t chunk : {1, 2, 3, 5, 64}) {
    zef::ByteSource source(script, chunk);
    zef::SourceReader reader(source, nullptr, true);
    zef::ScriptLine line;
    EXPECT_TRUE(reader.read_script_line(line));
    ASSERT_EQ(line.text, "IF X\"ab\"C") << "chunk " << chunk;
    EXPECT_EQ(line.raw,
              "  \tif x\"a\x01"
              "b\"c")
        << "chunk " << chunk;
    for (std::size_t i = 0; i < line.text.size(); ++i) {
      EXPECT_EQ(line.column_at(i), expected[i]) << "character " << i << ", chunk " << chunk;
    }
    EXPECT_EQ(line.column_of(std::string_view(line.text).substr(line.text.size())), 14u);
    EXPECT_FALSE(reader.read_script_line(line));
    EXPECT_EQ(line.number, 2u);
    EXPECT_EQ(line.column_of(line.text), 1u);
  }
}

}  // namespace
