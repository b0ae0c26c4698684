#pragma once
// The error kinds that end an event handler; the dispatch point reports them.
#include <stdexcept>
#include <string>

// message is UTF-8, ready to show. It is kept whole: a NUL byte read from a file stays in it,
// where what() would end the text.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message), message_(message) {}
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

#define LUMIO_ERROR_KIND(Name)    \
  class Name : public Exception { \
   public:                        \
    using Exception::Exception;   \
  }

LUMIO_ERROR_KIND(EFOpenError);
LUMIO_ERROR_KIND(EFCreateError);
LUMIO_ERROR_KIND(EWriteError);
LUMIO_ERROR_KIND(EStreamError);
LUMIO_ERROR_KIND(EConvertError);
LUMIO_ERROR_KIND(EOutlineError);
LUMIO_ERROR_KIND(EInvalidGraphic);
LUMIO_ERROR_KIND(EMCIDeviceError);
#undef LUMIO_ERROR_KIND

// The wave-audio device itself cannot be opened (no sound card, no sound server), as opposed
// to a sound file that is missing or broken.
class ENoAudioDevice : public EMCIDeviceError {
 public:
  using EMCIDeviceError::EMCIDeviceError;
};

// An input/output error carries the system's error code; its message follows from the code.
class EInOutError : public Exception {
 public:
  explicit EInOutError(int code) : Exception(MessageFor(code)), code_(code) {}
  // The message names the folder or file it is about: "File access denied: /the/folder".
  EInOutError(int code, const std::string& path) : Exception(MessageFor(code) + ": " + path), code_(code) {}
  int Code() const { return code_; }
  static std::string MessageFor(int code);

 private:
  int code_;
};

// Input/output codes used on this platform.
namespace io_code {
inline constexpr int kInvalidFilename = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kDiskFull = 101;
}  // namespace io_code
