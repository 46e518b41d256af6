/*
 * Starts a program with fork and execve, feeds its input through a pipe, keeps its error output in
 * an unlinked file and collects its wait status. start prepares the path, arguments, environment
 * and descriptors before forking, then blocks until a close-on-exec pipe either closes or delivers
 * exec's errno. The state shared by the methods is pid_: positive from a successful fork until
 * wait or ended has reaped the child, and signals are sent only while it is. Captured errors stay
 * readable after the child ends, until a later start or the destructor closes them.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "platform/output_file.h"

extern char** environ;

namespace korv {

namespace {

// Puts what the child's stream should be onto target; false when that failed.
bool set_stream(int source, int target) {
  if (source == ChildStreamsC::kInherit) {
    return true;
  }
  if (source == ChildStreamsC::kNullDevice) {
    const int null_device = ::open("/dev/null", target == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    return null_device >= 0 && dup2(null_device, target) >= 0;
  }
  // When the two numbers differ, the duplicate does not inherit close-on-exec, so the stream
  // survives execve while the pipe or file descriptor it came from closes.
  return dup2(source, target) >= 0;
}

// Reads the whole of a short message from fd, retrying after signals. The bytes read.
ssize_t read_fully(int fd, void* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t done = read(fd, static_cast<char*>(buffer) + got, size - got);
    if (done < 0 && errno == EINTR) {
      continue;
    }
    // End of file and a real error both stop the loop with the count so far; start takes anything
    // short of a whole int as "no exec error reported".
    if (done <= 0) {
      break;
    }
    got += static_cast<std::size_t>(done);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

std::string find_executable(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr || name.empty() || name.find('/') != std::string::npos) {
    return {};
  }
  const std::string folders = path;
  std::size_t start = 0;
  while (start <= folders.size()) {
    // Without a further colon the end is clamped to the length, which also ends the loop:
    // "/bin:/usr/bin" (13 characters) gives 0 to 4, then 5 to 13, and start becomes 14.
    const std::size_t colon = std::min(folders.find(':', start), folders.size());
    const std::string folder = folders.substr(start, colon - start);
    start = colon + 1;
    if (folder.empty()) {
      continue;
    }
    const std::string candidate = folder + "/" + name;
    struct stat info {};
    // Folders usually carry execute permission too, so access alone would accept a folder of that
    // name.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

void ignore_broken_pipe() { signal(SIGPIPE, SIG_IGN); }

bool standard_error_is_terminal() { return isatty(STDERR_FILENO) != 0; }

bool exited_normally(int status) { return WIFEXITED(status); }
int exit_status_of(int status) { return WEXITSTATUS(status); }
int end_signal_of(int status) { return WTERMSIG(status); }

ChildProcessC::~ChildProcessC() {
  // Closing the input first lets a child that reads until end of file finish by itself. The wait
  // below has no time limit, so destruction lasts as long as the child takes to end.
  close_input();
  if (pid_ > 0) {
    terminate();
    wait();
  }
  close_streams();
}

void ChildProcessC::close_streams() {
  close_input();
  if (errors_ >= 0) {
    close(errors_);
    errors_ = -1;
  }
}

bool ChildProcessC::start(const std::string& program, const std::vector<std::string>& words,
                          const ChildOptionsC& options, std::string& error) {
  if (pid_ > 0) {
    error = "a program is still running";
    return false;
  }
  if (program.empty() || words.empty()) {
    error = "no program to start";
    return false;
  }
  // The search happens here, before the fork: the child only makes calls that are safe
  // between fork and exec.
  const std::string path =
      program.find('/') != std::string::npos ? program : find_executable(program);
  if (path.empty()) {
    error = "no " + program + " in PATH";
    return false;
  }
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (const std::string& word : words) {
    // These pointers borrow the storage of words, which has to stay unchanged until execve has
    // copied the strings.
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  // The child's environment, made before the fork as well.
  std::vector<std::string> variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    variables.emplace_back(*entry);
  }
  for (const std::string& change : options.environment) {
    const std::string name = change.substr(0, change.find('='));
    // Comparing with the '=' included keeps longer names apart: a change to PATH drops "PATH=/bin"
    // but not "PATHS=x". Changes apply in order, so the last one for a name wins.
    std::erase_if(variables, [&](const std::string& variable) {
      return variable.compare(0, name.size() + 1, name + "=") == 0;
    });
    if (change.find('=') != std::string::npos) {
      variables.push_back(change);
    }
  }
  std::vector<char*> envp;
  envp.reserve(variables.size() + 1);
  for (const std::string& variable : variables) {
    envp.push_back(const_cast<char*>(variable.c_str()));
  }
  envp.push_back(nullptr);
  // Releases what an earlier run left open. The refusals above return before this, so they leave
  // that run's captured errors readable.
  close_streams();
  ChildStreamsC streams = options.streams;
  int input_read = -1;
  if (streams.input == ChildStreamsC::kPipe) {
    int ends[2] = {-1, -1};
    // Close-on-exec matters for the write end: a child holding its own copy would never see the
    // end of its input.
    if (pipe2(ends, O_CLOEXEC) != 0) {
      const int cause = errno;
      error = "cannot make a pipe to " + program + ": " + error_cause(cause);
      return false;
    }
    input_read = ends[0];
    input_ = ends[1];
    streams.input = input_read;
  }
  if (streams.errors == ChildStreamsC::kCapture) {
    std::string errors_path =
        (std::filesystem::temp_directory_path() / "korv_child_XXXXXX").string();
    errors_ = mkostemp(errors_path.data(), O_CLOEXEC);
    if (errors_ < 0) {
      const int cause = errno;
      if (input_read >= 0) {
        close(input_read);
      }
      close_streams();
      error = "cannot make a file for " + program + "'s messages: " + error_cause(cause);
      return false;
    }
    // The file lives on through its descriptors and vanishes when the last one closes, so no exit
    // path has to delete it.
    unlink(errors_path.c_str());
    streams.errors = errors_;
  }
  // The child writes exec's errno here; the end closes on a successful exec, so the
  // parent reads nothing when the program runs.
  int report[2] = {-1, -1};
  if (pipe2(report, O_CLOEXEC) != 0) {
    const int cause = errno;
    if (input_read >= 0) {
      close(input_read);
    }
    close_streams();
    error = "cannot start " + path + ": " + error_cause(cause);
    return false;
  }
  // Taken before the fork so the child can notice a parent that died before prctl took effect; no
  // death signal would come for that, and getppid then differs.
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    if (options.dies_with_parent) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) {
        _exit(127);
      }
    }
    if (!set_stream(streams.input, STDIN_FILENO) || !set_stream(streams.output, STDOUT_FILENO) ||
        !set_stream(streams.errors, STDERR_FILENO)) {
      _exit(127);
    }
    if (options.default_sigpipe) {
      // An ignored signal stays ignored across execve, unlike a handler, so it has to be reset
      // here.
      signal(SIGPIPE, SIG_DFL);
    }
    execve(path.c_str(), argv.data(), envp.data());
    const int cause = errno;
    [[maybe_unused]] const ssize_t written = write(report[1], &cause, sizeof cause);
    // _exit skips the exit handlers and the stdio buffers copied from the parent, which exit would
    // run and flush a second time.
    _exit(127);
  }
  // Saved at once, because the close calls below may overwrite errno.
  const int forked = errno;
  // The parent has to drop its own write end before reading the report, or read_fully would never
  // reach end of file after a successful exec.
  close(report[1]);
  if (input_read >= 0) {
    close(input_read);
  }
  if (child < 0) {
    close(report[0]);
    close_streams();
    error = "cannot start " + path + ": " + error_cause(forked);
    return false;
  }
  pid_ = child;
  int cause = 0;
  const bool failed = read_fully(report[0], &cause, sizeof cause) == sizeof cause;
  close(report[0]);
  if (failed) {
    // Reaps the child whose exec failed, so no zombie remains and pid_ is -1 again for another
    // start.
    wait();
    close_streams();
    error = "cannot start " + path + ": " + error_cause(cause);
    return false;
  }
  return true;
}

// Blocks while the pipe is full and loops because a write may take only part of the data. On
// failure some of it may already have reached the child. EPIPE can only be returned if SIGPIPE
// does not end this process first, hence ignore_broken_pipe.
bool ChildProcessC::write_input(const void* data, std::size_t size, int& cause) {
  if (input_ < 0) {
    cause = EBADF;
    return false;
  }
  std::size_t written = 0;
  while (written < size) {
    const ssize_t done = write(input_, static_cast<const char*>(data) + written, size - written);
    if (done < 0 && errno == EINTR) {
      continue;
    }
    if (done <= 0) {
      cause = done < 0 ? errno : EIO;
      return false;
    }
    written += static_cast<std::size_t>(done);
  }
  return true;
}

void ChildProcessC::close_input() {
  if (input_ >= 0) {
    close(input_);
    input_ = -1;
  }
}

std::string ChildProcessC::captured_errors(std::size_t max_bytes) const {
  struct stat info {};
  if (errors_ < 0 || fstat(errors_, &info) != 0 || info.st_size <= 0) {
    return {};
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // Keeps the tail: with 10000 bytes in the file and max_bytes 4096, reading starts at 5904.
  const std::uint64_t start = size > max_bytes ? size - max_bytes : 0;
  std::string text(static_cast<std::size_t>(size - start), '\0');
  // pread leaves the file offset alone. The child's stream shares that offset, so moving it would
  // change where its next message lands.
  const ssize_t got = pread(errors_, text.data(), text.size(), static_cast<off_t>(start));
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return text;
}

void ChildProcessC::terminate() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
  }
}

bool ChildProcessC::ended(int& status) {
  status = -1;
  if (pid_ <= 0) {
    return true;
  }
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == 0) {
    return false;
  }
  if (done < 0) {
    // An interrupted call says nothing about the child, so it counts as still running and the next
    // call asks again.
    if (errno == EINTR) {
      return false;
    }
    status = -1;
  }
  pid_ = -1;
  return true;
}

void ChildProcessC::kill_now() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
  }
}

int ChildProcessC::wait() {
  int status = -1;
  while (pid_ > 0) {
    rusage usage{};
    const pid_t done = wait4(pid_, &status, 0, &usage);
    if (done == pid_ || (done < 0 && errno != EINTR)) {
      if (done < 0) {
        status = -1;
      } else {
        // Linux counts the peak in KiB.
        peak_memory_bytes_ = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
      }
      // Forgetting the id keeps terminate and kill_now from signalling an unrelated process that
      // is later given the same number.
      pid_ = -1;
    }
  }
  return status;
}

}  // namespace korv
