#include "platform/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <random>

#include "platform/printable_text.h"

namespace korv {

namespace {

// Temporary files a SIGINT or SIGTERM removes before the process ends. The handler may
// only read fixed buffers, so each live file holds a slot with its absolute path.
enum SlotState : int { kFree = 0, kFilling = 1, kLive = 2 };

struct TemporarySlotC {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

constexpr int kSlotCount = 32;
constexpr int kSignals[] = {SIGINT, SIGTERM};

TemporarySlotC g_slots[kSlotCount];
struct sigaction g_previous[2];
bool g_installed[2] = {false, false};
int g_live = 0;
std::mutex g_registry_lock;
// Set by the handler: a writer that goes on after it (a program that handles the
// signal itself) must not rename a file the handler already removed.
volatile sig_atomic_t g_interrupted = 0;

void remove_temporaries(int signal_number, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  g_interrupted = 1;
  for (TemporarySlotC& slot : g_slots) {
    if (slot.state.load() == kLive) {
      unlink(slot.path);
    }
  }
  const int index = signal_number == SIGINT ? 0 : 1;
  const struct sigaction& previous = g_previous[index];
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    previous.sa_sigaction(signal_number, info, context);
  } else if (previous.sa_handler == SIG_DFL) {
    // Ended by the same signal, so whoever waits for the process sees why it ended.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
    raise(signal_number);
  } else if (previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal_number);
  }
  errno = saved_errno;
}

// Called with g_registry_lock held. A signal the process ignores stays ignored.
void install_handlers() {
  for (int index = 0; index < 2; ++index) {
    struct sigaction current {};
    if (sigaction(kSignals[index], nullptr, &current) != 0 ||
        ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN)) {
      continue;
    }
    struct sigaction handler {};
    handler.sa_sigaction = remove_temporaries;
    handler.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&handler.sa_mask);
    for (const int other : kSignals) {
      sigaddset(&handler.sa_mask, other);
    }
    g_previous[index] = current;
    g_installed[index] = sigaction(kSignals[index], &handler, nullptr) == 0;
  }
}

// Only a handler that is still ours is put back: one the program set since stays.
void restore_handlers() {
  for (int index = 0; index < 2; ++index) {
    struct sigaction current {};
    if (g_installed[index] && sigaction(kSignals[index], nullptr, &current) == 0 &&
        (current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == remove_temporaries) {
      sigaction(kSignals[index], &g_previous[index], nullptr);
    }
    g_installed[index] = false;
  }
}

// A slot for path, or -1 when every slot is taken or the path does not fit (the file
// is then written all the same, only not removed by a signal).
int register_temporary(const std::string& path) {
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    char folder[PATH_MAX];
    if (getcwd(folder, sizeof folder) == nullptr) {
      return -1;
    }
    absolute = std::string(folder) + "/" + path;
  }
  if (absolute.size() >= PATH_MAX) {
    return -1;
  }
  const std::lock_guard<std::mutex> hold(g_registry_lock);
  for (int index = 0; index < kSlotCount; ++index) {
    int expected = kFree;
    if (g_slots[index].state.compare_exchange_strong(expected, kFilling)) {
      std::memcpy(g_slots[index].path, absolute.c_str(), absolute.size() + 1);
      if (g_live++ == 0) {
        install_handlers();
      }
      g_slots[index].state.store(kLive);
      return index;
    }
  }
  return -1;
}

void unregister_temporary(int slot) {
  if (slot < 0) {
    return;
  }
  const std::lock_guard<std::mutex> hold(g_registry_lock);
  g_slots[slot].state.store(kFree);
  if (--g_live == 0) {
    restore_handlers();
  }
}

// Six letters or digits; different in every call and every process.
std::string random_suffix() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    std::random_device entropy;
    for (unsigned char& byte : bytes) {
      byte = static_cast<unsigned char>(entropy());
    }
  }
  std::string suffix;
  for (const unsigned char byte : bytes) {
    suffix += kLetters[byte % (sizeof kLetters - 1)];
  }
  return suffix;
}

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) {
    return "a folder";
  }
  if (S_ISFIFO(mode)) {
    return "a FIFO";
  }
  if (S_ISSOCK(mode)) {
    return "a socket";
  }
  if (S_ISCHR(mode) || S_ISBLK(mode)) {
    return "a device";
  }
  return "not a regular file";
}

// Empty when path may be replaced: it does not exist or is a regular file.
std::string refusal(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    return errno == ENOENT ? std::string() : error_cause(errno);
  }
  if (S_ISLNK(info.st_mode)) {
    return "it is a symbolic link, which is not written through";
  }
  if (!S_ISREG(info.st_mode)) {
    return std::string("it is ") + kind_of(info.st_mode) + ", not a regular file";
  }
  return {};
}

// Makes what was renamed into folder last across a power cut. Some file systems
// cannot sync a folder; the file is in place all the same.
void sync_folder(const std::string& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor >= 0) {
    fsync(descriptor);
    close(descriptor);
  }
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::string error_cause(int error_number) {
  std::string text = std::strerror(error_number);
  // strerror's words start a sentence; ours end one.
  if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z')) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

OutputFileC::~OutputFileC() { abandon(); }

std::string OutputFileC::failure(const std::string& why) const {
  return "cannot write " + printable_text(target_) + ": " + why;
}

bool OutputFileC::open(const std::string& target, std::string& error, unsigned mode,
                       bool keep_extension) {
  abandon();
  target_ = target;
  const std::size_t slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    error = failure(target.empty() ? "no file name" : "it names a folder");
    return false;
  }
  if (const std::string why = refusal(target); !why.empty()) {
    error = failure(why);
    return false;
  }
  std::string extension;
  if (const std::size_t dot = name.rfind('.');
      keep_extension && dot != std::string::npos && dot > 0) {
    extension = name.substr(dot);
  }
  // The temporary name stays within a file name's 255 bytes however long the target's is.
  constexpr std::size_t kLongestStem = 200;
  const std::string stem = name.size() > kLongestStem ? name.substr(0, kLongestStem) : name;
  const std::string prefix =
      (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." + stem + ".";
  // SIGINT and SIGTERM wait until the new file is registered for removal.
  sigset_t blocked;
  sigset_t previous;
  sigemptyset(&blocked);
  for (const int signal_number : kSignals) {
    sigaddset(&blocked, signal_number);
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate =
        prefix + random_suffix() + (extension.size() < 16 ? extension : "");
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    const int descriptor =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               static_cast<mode_t>(mode & 0777));
    const int open_error = errno;
    if (descriptor >= 0) {
      descriptor_ = descriptor;
      temporary_ = candidate;
      slot_ = register_temporary(candidate);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (descriptor >= 0) {
      return true;
    }
    errno = open_error;
    if (errno != EEXIST) {
      error = failure(error_cause(errno));
      return false;
    }
  }
  error = failure("no free temporary name beside it");
  return false;
}

bool OutputFileC::write(const void* data, std::size_t size, std::string& error) {
  if (descriptor_ < 0) {
    error = failure("the file is not open");
    return false;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t done = ::write(descriptor_, bytes, size);
    if (done < 0 && errno == EINTR) {
      continue;
    }
    if (done <= 0) {
      error = failure(error_cause(done < 0 ? errno : ENOSPC));
      return false;
    }
    bytes += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

bool OutputFileC::commit(std::string& error) {
  if (descriptor_ < 0) {
    error = failure("the file is not open");
    return false;
  }
  if (g_interrupted != 0) {
    abandon();
    error = failure("interrupted");
    return false;
  }
  // A child program may have made a new file under the temporary name: sync that one.
  int synced = descriptor_;
  struct stat own {};
  struct stat named {};
  if (fstat(descriptor_, &own) != 0 || lstat(temporary_.c_str(), &named) != 0 ||
      !S_ISREG(named.st_mode)) {
    error = failure("its temporary file " + printable_text(temporary_) + " is gone");
    abandon();
    return false;
  }
  if (own.st_ino != named.st_ino || own.st_dev != named.st_dev) {
    synced = ::open(temporary_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  }
  const bool flushed = synced >= 0 && fsync(synced) == 0;
  const int sync_error = errno;
  if (synced != descriptor_ && synced >= 0) {
    close(synced);
  }
  if (!flushed) {
    error = failure(error_cause(sync_error));
    abandon();
    return false;
  }
  const int closed = close(descriptor_);
  const int close_error = errno;
  descriptor_ = -1;
  if (closed != 0 && close_error != EINTR) {
    error = failure(error_cause(close_error));
    abandon();
    return false;
  }
  // Something may have taken the target's place since open.
  if (const std::string why = refusal(target_); !why.empty()) {
    error = failure(why);
    abandon();
    return false;
  }
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = failure(error_cause(errno));
    abandon();
    return false;
  }
  unregister_temporary(slot_);
  slot_ = -1;
  temporary_.clear();
  sync_folder(folder_of(target_));
  return true;
}

void OutputFileC::abandon() {
  if (descriptor_ >= 0) {
    close(descriptor_);
    descriptor_ = -1;
  }
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    temporary_.clear();
  }
  unregister_temporary(slot_);
  slot_ = -1;
}

bool write_file_whole(const std::string& path, std::span<const std::uint8_t> bytes,
                      std::string& error, unsigned mode) {
  OutputFileC file;
  return file.open(path, error, mode) && file.write(bytes.data(), bytes.size(), error) &&
         file.commit(error);
}

}  // namespace korv
