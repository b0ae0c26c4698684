#pragma once
// Texts are Big5 byte strings of at most 255 bytes; lengths, cuts and comparisons count bytes.
#include <QString>
#include <string>
#include <string_view>

class Text {
 public:
  static constexpr std::size_t kMaxBytes = 255;

  Text() = default;
  explicit Text(std::string_view bytes) : bytes_(bytes.substr(0, kMaxBytes)) {}
  explicit Text(const char* bytes) : Text(std::string_view(bytes)) {}
  explicit Text(const std::string& bytes) : Text(std::string_view(bytes)) {}

  const std::string& Bytes() const { return bytes_; }
  std::size_t Length() const { return bytes_.size(); }
  bool Empty() const { return bytes_.empty(); }
  Text Left(std::size_t count) const { return Text(std::string_view(bytes_).substr(0, count)); }

  friend Text operator+(const Text& a, const Text& b) { return Text(a.bytes_ + b.bytes_); }
  friend bool operator==(const Text& a, const Text& b) = default;

 private:
  std::string bytes_;
};

// UTF-8 (our source literals, typed input) to Big5; a character with no Big5 form becomes "?".
std::string Big5FromUtf8(std::string_view utf8);
// Big5 to UTF-8 for showing; an incomplete character (a lone lead byte at the end) shows nothing.
std::string Utf8FromBig5(std::string_view big5);

inline Text Big5(std::string_view utf8) { return Text(Big5FromUtf8(utf8)); }
inline QString ToQString(const Text& text) { return QString::fromStdString(Utf8FromBig5(text.Bytes())); }
inline Text FromQString(const QString& shown) { return Big5(shown.toStdString()); }
