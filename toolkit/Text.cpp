#include "toolkit/Text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <stdexcept>

namespace {

// glibc's CP950 is the code page itself (A3E1 is the euro sign); keep one converter per direction.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {
    if (handle_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert to Big5");
  }
  ~Converter() { iconv_close(handle_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts input; onInvalid gets the input position of an unconvertible sequence and
  // returns how many input bytes to skip and what to write in their place.
  template <typename OnInvalid>
  std::string Run(std::string_view input, OnInvalid onInvalid) {
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    std::string output;
    char buffer[256];
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    while (inLeft > 0) {
      char* out = buffer;
      std::size_t outLeft = sizeof buffer;
      std::size_t result = iconv(handle_, &in, &inLeft, &out, &outLeft);
      output.append(buffer, out - buffer);
      if (result != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) continue;
      auto [skip, replacement] = onInvalid(std::string_view(in, inLeft), errno == EINVAL);
      output += replacement;
      in += skip;
      inLeft -= skip;
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    }
    return output;
  }

 private:
  iconv_t handle_;
};

std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

std::string Big5FromUtf8(std::string_view utf8) {
  thread_local Converter converter("CP950", "UTF-8");
  return converter.Run(utf8, [](std::string_view rest, bool) {
    std::size_t skip = std::min(rest.size(), Utf8SequenceLength(static_cast<unsigned char>(rest[0])));
    return std::pair<std::size_t, std::string>(skip, "?");
  });
}

std::string Utf8FromBig5(std::string_view big5) {
  thread_local Converter converter("UTF-8", "CP950");
  return converter.Run(big5, [](std::string_view rest, bool incomplete) {
    // An incomplete character at the end (a name cut after a lead byte) shows nothing.
    if (incomplete) return std::pair<std::size_t, std::string>(rest.size(), "");
    return std::pair<std::size_t, std::string>(1, "");
  });
}
