/*
 * Swaps a stream's buffer for one that collects UTF-8 bytes and hands them to the console as
 * UTF-16. Bytes gather until the buffer is full or the stream is flushed; then write_out settles
 * how many to send, and write_text converts and sends them. The stream must outlive the
 * WindowsConsole, whose destructor flushes it and gives its former buffer back.
 */
#include "common/windows_console.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace common {

namespace {

// The bytes of a stream, written to a console as UTF-16 text.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) { setp(bytes_, bytes_ + kSize); }

 protected:
  int_type overflow(int_type c) override {
    // A character cut off by the full buffer stays behind, at most 3 bytes, so there is room for
    // `c` afterwards.
    if (!write_out(false)) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override { return write_out(true) ? 0 : -1; }

 private:
  static constexpr std::size_t kSize = 16384;

  // The length of `bytes` without a UTF-8 sequence cut off at its end.
  static std::size_t complete_length(const char* bytes, std::size_t size) {
    // A sequence has at most 4 bytes, so a cut-off one has its lead byte among the last 3. With a
    // buffer ending in E2 82, back 1 is a continuation byte and back 2 the lead: needed is 3, more
    // than 2, so the length is size - 2.
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
      const auto byte = static_cast<unsigned char>(bytes[size - back]);
      if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
      const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      return needed > back ? size - back : size;
    }
    return size;
  }

  // Writes what is buffered (with `all`, also a cut-off sequence at its end)
  // and keeps the rest for the next write.
  bool write_out(bool all) {
    const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    const std::size_t length = all ? size : complete_length(pbase(), size);
    const bool written = write_text(pbase(), length);
    std::memmove(bytes_, bytes_ + length, size - length);
    setp(bytes_, bytes_ + kSize);
    pbump(static_cast<int>(size - length));
    return written;
  }

  bool write_text(const char* bytes, std::size_t length) {
    if (length == 0) return true;
    const int count = static_cast<int>(length);
    const int wide_count = MultiByteToWideChar(CP_UTF8, 0, bytes, count, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wide_count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes, count, wide.data(), wide_count);
    std::wstring lines;
    lines.reserve(wide.size() + wide.size() / 8);
    for (const wchar_t c : wide) {
      if (c == L'\n') lines += L'\r';
      lines += c;
    }
    for (std::size_t at = 0; at < lines.size();) {
      DWORD done = 0;
      const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(lines.size() - at, 8192));
      // The console may take fewer characters than offered, so `at` moves by `done`; a count of 0
      // is a failure, or the loop would never end.
      if (!WriteConsoleW(console_, lines.data() + at, piece, &done, nullptr) || done == 0) {
        return false;
      }
      at += done;
    }
    return true;
  }

  HANDLE console_;
  char bytes_[kSize];
};

}  // namespace

void WindowsConsole::attach(std::ostream& stream, int fd) {
  if (fd != 1 && fd != 2) return;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return;  // not a console
  // Text written before the swap goes out through the old buffer, ahead of what follows.
  stream.flush();
  Attached& attached = attached_[fd - 1];
  attached.stream = &stream;
  attached.buffer = std::make_unique<ConsoleBuffer>(handle);
  attached.previous = stream.rdbuf(attached.buffer.get());
}

WindowsConsole::~WindowsConsole() {
  for (Attached& attached : attached_) {
    if (attached.stream == nullptr) continue;
    // The ConsoleBuffer still exists here: members are destroyed only after this body has run.
    attached.stream->flush();
    attached.stream->rdbuf(attached.previous);
  }
}

}  // namespace common
