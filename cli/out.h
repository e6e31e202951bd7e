#pragma once
// Where the tool's text goes: standard output or error, or a string in the tests. Our own
// small sink rather than std::ostream, whose locale machinery is most of a static Windows
// program's size.
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

namespace cli {

class Out {
 public:
  virtual ~Out() = default;
  virtual void Write(const char* data, std::size_t size) = 0;
  virtual void Flush() {}
  // Whether the text goes to a terminal, where a line can be redrawn.
  virtual bool IsTerminal() const { return false; }
  // Whether some of the text written or flushed so far did not arrive.
  virtual bool Failed() const { return false; }

  Out& operator<<(std::string_view text) {
    Write(text.data(), text.size());
    return *this;
  }
  Out& operator<<(const char* text) { return *this << std::string_view(text); }
  Out& operator<<(char c) {
    Write(&c, 1);
    return *this;
  }
  // A floating-point value would be taken as a char; each caller formats its own.
  template <std::floating_point T>
  Out& operator<<(T value) = delete;
  // Integers in decimal; a one-byte one is a character, as a stream takes it.
  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>) Out&
  operator<<(T value) {
    if constexpr (sizeof(T) == 1) {
      return *this << static_cast<char>(value);
    } else {
      char digits[24];
      auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
      Write(digits, static_cast<std::size_t>(end - digits));
      return *this;
    }
  }
};

// Text to a C stream; stdout and stderr in the program. The text is UTF-8: so it is written
// when the stream is redirected, and a Windows console is given it as UTF-16, which shows
// every character whatever the console's code page.
class FileOut final : public Out {
 public:
  explicit FileOut(std::FILE* file);
  void Write(const char* data, std::size_t size) override;
  void Flush() override;
  bool IsTerminal() const override;
  bool Failed() const override { return failed_; }

 private:
  std::FILE* file_;
  void* console_ = nullptr;  // the console's handle on Windows, when the stream is one
  bool failed_ = false;
};

// Text kept in a string.
class StringOut final : public Out {
 public:
  void Write(const char* data, std::size_t size) override { text_.append(data, size); }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// A character of a file's text: printable ASCII as it is, anything else escaped (\xHH, or
// \uHHHH when wide), so that odd bytes stay visible on one line.
void PrintEscaped(Out& out, std::uint32_t unit, bool wide);

}  // namespace cli
