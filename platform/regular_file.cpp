/*
 * Opens a regular file read-only, checks its kind and size on the descriptor, and reads it by
 * offset with pread, so no file position has to be kept. A successful open records the size and
 * times. Reads are clamped to that size, and unchanged() compares a fresh fstat with the record,
 * so it belongs after the last read. Failures are kept in the object as a reason and a message.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace korv {

namespace {

// strerror's text with a lower-case first letter, to follow a colon in a message.
std::string system_reason(int error) {
  std::string text = std::strerror(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

const char* kind_of(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "something other than a file";
}

// The record made at open and the later one are both filled here, so their slots line up for the
// memcmp in unchanged(). The change time catches an edit whose modification time was set back.
void keep_state(const struct stat& info, std::int64_t (&state)[5]) {
  state[0] = static_cast<std::int64_t>(info.st_size);
  state[1] = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  state[2] = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  state[3] = static_cast<std::int64_t>(info.st_ctim.tv_sec);
  state[4] = static_cast<std::int64_t>(info.st_ctim.tv_nsec);
}

}  // namespace

std::string byte_size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  char text[48];
  const auto in_unit = [&](std::uint64_t unit, const char* name) {
    // Whole multiples print without a fraction, others with one rounded decimal: 268435456 gives
    // "256 MiB", 1610612736 gives "1.5 GiB".
    if (bytes % unit == 0) {
      std::snprintf(text, sizeof text, "%llu %s", static_cast<unsigned long long>(bytes / unit),
                    name);
    } else {
      std::snprintf(text, sizeof text, "%.1f %s",
                    static_cast<double>(bytes) / static_cast<double>(unit), name);
    }
  };
  if (bytes >= kGiB) {
    in_unit(kGiB, "GiB");
  } else if (bytes >= kMiB) {
    in_unit(kMiB, "MiB");
  } else {
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  }
  return text;
}

RegularFileC::~RegularFileC() { close(); }

// May be called repeatedly, as fd_ goes back to -1. The failure and its text stay, so a caller can
// still read them afterwards.
void RegularFileC::close() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
  fd_ = -1;
  size_ = 0;
}

int RegularFileC::release_descriptor() {
  const int fd = fd_;
  fd_ = -1;
  size_ = 0;
  return fd;
}

// Returns false in every case, so a bool method can record the reason and leave in one statement.
bool RegularFileC::fail(FailureE failure, std::string error) {
  failure_ = failure;
  error_ = std::move(error);
  return false;
}

namespace {

RegularFileC::FailureE failure_of(mode_t mode) {
  return S_ISDIR(mode) ? RegularFileC::FailureE::folder : RegularFileC::FailureE::special;
}

// A path that leads to no file counts as missing, symbolic link loops and overlong names included;
// other errors, such as EACCES, mean unreadable.
RegularFileC::FailureE failure_of_errno(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP
             ? RegularFileC::FailureE::missing
             : RegularFileC::FailureE::unreadable;
}

}  // namespace

bool RegularFileC::open(const char* path, const FileLimitC& limit) {
  close();
  failure_ = FailureE::none;
  error_.clear();
  if (path == nullptr || path[0] == '\0') {
    return fail(FailureE::missing, "no file name");
  }
  // Looked at before opening: opening some devices already does something.
  struct stat named {};
  // A failing stat is passed over: the open below then decides and supplies the errno.
  if (::stat(path, &named) == 0 && !S_ISREG(named.st_mode)) {
    return fail(failure_of(named.st_mode), std::string("not a regular file: ") + kind_of(named.st_mode));
  }
  // Non-blocking: what was swapped in after the look must not hang the open either.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    return fail(failure_of_errno(error), system_reason(error));
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Saved before ::close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    return fail(FailureE::unreadable, system_reason(error));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(failure_of(info.st_mode), std::string("not a regular file: ") + kind_of(info.st_mode));
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // Even under a generous limit the size must stay within half of size_t's range, so that a byte
  // count also fits the signed result of pread.
  if (size > limit.max_bytes || size > std::numeric_limits<std::size_t>::max() / 2) {
    ::close(fd);
    return fail(FailureE::too_large,
                "too large for " + std::string(limit.kind != nullptr ? limit.kind : "this file") +
                    ": " + byte_size_text(size) + " (at most " + byte_size_text(limit.max_bytes) +
                    ")");
  }
  // Reads of a regular file never wait; clearing the flag keeps later readers of the
  // descriptor from seeing EAGAIN on file systems that honour it.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  size_ = size;
  keep_state(info, state_);
  return true;
}

std::int64_t RegularFileC::read_at(std::uint64_t offset, void* buffer, std::size_t count) {
  if (fd_ < 0) {
    fail(FailureE::unreadable, "not open");
    return -1;
  }
  // Testing the offset first also keeps size_ - offset below from wrapping. With size 100, offset
  // 90 and count 20, count becomes 10.
  if (offset >= size_ || count == 0) {
    return 0;
  }
  // Never past the size taken at open: a file that grows meanwhile is not followed.
  if (count > size_ - offset) {
    count = static_cast<std::size_t>(size_ - offset);
  }
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail(FailureE::unreadable, "cannot be read: " + system_reason(errno));
      return -1;
    }
    // The file was cut after open: the short count is returned without an error, and read_exactly
    // turns it into a failure.
    if (got == 0) {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

bool RegularFileC::read_exactly(std::uint64_t offset, void* buffer, std::size_t count) {
  const std::int64_t got = read_at(offset, buffer, count);
  if (got < 0) {
    return false;
  }
  // A range that runs past the size taken at open ends here too, since read_at shortens it.
  if (static_cast<std::size_t>(got) != count) {
    return fail(FailureE::changed, "changed while it was read");
  }
  return true;
}

bool RegularFileC::unchanged() {
  if (fd_ < 0) {
    return fail(FailureE::unreadable, "not open");
  }
  struct stat info {};
  std::int64_t now[5] = {};
  if (::fstat(fd_, &info) == 0) {
    keep_state(info, now);
  }
  // One byte is asked for just past the recorded size; any result but 0, a read error included,
  // counts as changed.
  char more = 0;
  ssize_t past_end = -1;
  do {
    past_end = ::pread(fd_, &more, 1, static_cast<off_t>(size_));
  } while (past_end < 0 && errno == EINTR);
  if (std::memcmp(now, state_, sizeof now) != 0 || past_end != 0) {
    return fail(FailureE::changed, "changed while it was read");
  }
  return true;
}

}  // namespace korv
