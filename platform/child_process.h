// Starting other programs: ffmpeg for korv's videos, xdg-open or $BROWSER for the setup
// dialog's web page. A program always gets an argument vector and is never started
// through a shell, so no character of an argument can change what runs. This is the one
// place outside the tests that forks and execs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korv {

// The full path of an executable named name in the PATH folders, or empty. Empty
// entries of PATH (the current folder) are not searched, and neither is a name with a
// slash in it.
std::string find_executable(const std::string& name);

// The child's standard input, output and error: a descriptor of this process (it is
// duplicated onto the stream), or one of the constants.
struct ChildStreamsC {
  static constexpr int kInherit = -1;     // this process's own stream
  static constexpr int kNullDevice = -2;  // /dev/null
  static constexpr int kPipe = -3;        // input only: fed with ChildProcessC::write_input
  static constexpr int kCapture = -4;     // errors only: kept aside in an unlinked file
  int input = kInherit;
  int output = kInherit;
  int errors = kInherit;
};

struct ChildOptionsC {
  ChildStreamsC streams;
  // The child is killed when this process ends, so a killed tool leaves no helper
  // running on.
  bool dies_with_parent = false;
  // The child starts with SIGPIPE's default action even when this process ignores it.
  bool default_sigpipe = false;
  // Changes to this process's environment for the child: "NAME=value" sets a variable,
  // "NAME" alone removes it.
  std::vector<std::string> environment;
};

// Makes a write to a child that stopped fail (EPIPE) instead of ending this process.
void ignore_broken_pipe();

// Whether this process's standard error is a terminal.
bool standard_error_is_terminal();

// The parts of a wait status, so callers need no system header.
bool exited_normally(int status);
int exit_status_of(int status);  // for exited_normally
int end_signal_of(int status);   // otherwise

class ChildProcessC {
 public:
  ChildProcessC() = default;
  ChildProcessC(const ChildProcessC&) = delete;
  ChildProcessC& operator=(const ChildProcessC&) = delete;
  // A child still running is sent SIGTERM and waited for: none outlives its owner.
  ~ChildProcessC();

  // Starts program with words as its arguments, words[0] its own name. A program named
  // without a slash is looked for with find_executable. False with error set when it
  // is not found or could not be started (the reason exec gave included); descriptors
  // opened close-on-exec stay out of the child.
  bool start(const std::string& program, const std::vector<std::string>& words,
             const ChildOptionsC& options, std::string& error);
  bool running() const { return pid_ > 0; }
  // Asks a running child to end (SIGTERM).
  void terminate();
  // Waits for the child to end and returns its wait status; -1 when none was running.
  int wait();
  // Without waiting: true with status set when the child has ended (or none was
  // running: status -1), false while it runs.
  bool ended(int& status);
  // Ends a running child at once (SIGKILL); wait() then collects it.
  void kill_now();
  // The process id of a running child, or -1.
  int id() const { return pid_; }

  // With a kPipe input: writes all of data to the child's standard input. False with
  // cause set to errno's value when it could not (EPIPE: the child stopped reading).
  bool write_input(const void* data, std::size_t size, int& cause);
  // Ends the child's input (it then sees its end); nothing without a kPipe input.
  void close_input();
  // With kCapture errors: the last max_bytes the child wrote to its standard error.
  std::string captured_errors(std::size_t max_bytes) const;
  // The largest resident size the child had, known once it was waited for (else 0).
  std::uint64_t peak_memory_bytes() const { return peak_memory_bytes_; }

 private:
  void close_streams();

  int pid_ = -1;
  int input_ = -1;   // the write end of a kPipe input
  int errors_ = -1;  // the file of kCapture errors
  std::uint64_t peak_memory_bytes_ = 0;
};

}  // namespace korv
