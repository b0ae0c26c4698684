#pragma once
// The game's side of the sound helper, lumio-audio (audio/helper/SoundHelper.cpp): starting the
// process the careful way, and the socket to it (audio/AudioProtocol.h).
#include <sys/types.h>

#include <string>
#include <string_view>

// A running sound helper (lumio-audio) and the game's end of the socket to it. Nothing here
// waits for the helper: the socket does not block, and the process is watched through its pidfd.
class SoundHelperClient {
 public:
  SoundHelperClient() = default;
  SoundHelperClient(SoundHelperClient&& other) noexcept;
  SoundHelperClient& operator=(SoundHelperClient&& other) noexcept;
  ~SoundHelperClient() { Kill(); }

  // Starts program with the other end of a new socket; empty when it runs, else the system's text.
  std::string Start(const std::string& program);
  bool Running() const { return pid_ > 0; }
  pid_t Process() const { return pid_; }
  // Readable once the helper has ended.
  int ProcessFd() const { return pidfd_; }
  // Readable when an answer has come or the helper has gone; -1 once let go.
  int SocketFd() const { return socket_; }
  // False when the helper has gone; a message that does not fit now (a helper that no longer
  // reads) is dropped.
  bool Send(std::string_view message);
  enum class Received { Message, Nothing, Gone };
  // The next message, if one has come.
  Received Receive(std::string& message);
  // Closes the socket, which tells the helper to stop the sound and leave.
  void CloseSocket();
  // The helper's wait status once it has ended and is reaped; -1 while it runs.
  int Reap();
  // Ends the helper at once and reaps it; SIGKILL ends even a stopped one. Each helper leads a
  // process group of its own, which ends with it: nothing it started outlives it.
  void Kill();
  // Sends SIGKILL to the helper and its process group, without reaping it.
  void KillGroup() const;

  // The helper's program name, as its errors name it.
  static constexpr const char* kProgramName = "lumio-audio";
  // The helper beside this executable in the build tree, else where it is installed.
  static std::string InstalledProgram();
  // Copies the environment that helpers are started with; called once, before any thread starts,
  // since Qt changes the environment while it starts. Until then helpers get the environment of
  // the moment.
  static void KeepEnvironment();
  // Kills every helper still running and its process group, at once, from any thread; for a
  // program that leaves with _exit. Safe in a signal handler.
  static void EndEveryHelper();

 private:
  pid_t pid_ = 0;
  int pidfd_ = -1;
  int socket_ = -1;
};
