// The one way every program here writes a file: the bytes go to a new temporary file
// made exclusively beside the target, are flushed to disk and only then renamed over
// the target, so a failure, a full disk or a kill never leaves a partial target and
// never destroys the earlier one. A target that is a symbolic link or not a regular
// file is refused. Used by korv's writers, the chunk saver, frame pictures and the
// player's exports; ffmpeg's video goes to a temporary file reserved the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace korv {

class OutputFileC {
 public:
  OutputFileC() = default;
  OutputFileC(const OutputFileC&) = delete;
  OutputFileC& operator=(const OutputFileC&) = delete;
  // Without a successful commit the temporary file is removed and the target untouched.
  ~OutputFileC();

  // Checks the target and makes the temporary file beside it, with the permission bits
  // of mode (less the umask) for the new file. keep_extension ends the temporary name
  // with the target's extension, for a program that picks a format from the name. False with error set
  // ("cannot write NAME: why") when the target is refused or nothing can be made.
  bool open(const std::string& target, std::string& error, unsigned mode = 0666,
            bool keep_extension = false);
  // Appends bytes to the temporary file.
  bool write(const void* data, std::size_t size, std::string& error);
  // Flushes the temporary file to disk and renames it over the target. The temporary
  // file may have been written by another program through temporary_path().
  bool commit(std::string& error);
  // Removes the temporary file; the target stays as it was.
  void abandon();

  bool is_open() const { return descriptor_ >= 0; }
  const std::string& target() const { return target_; }
  // The temporary file's path, for a child program that writes the file itself.
  const std::string& temporary_path() const { return temporary_; }

 private:
  std::string failure(const std::string& why) const;

  int descriptor_ = -1;
  int slot_ = -1;  // in the registry of files removed on SIGINT / SIGTERM
  std::string target_;
  std::string temporary_;
};

// Writes bytes as the whole of path through an OutputFileC.
bool write_file_whole(const std::string& path, std::span<const std::uint8_t> bytes,
                      std::string& error, unsigned mode = 0666);

// The cause of a failed call (errno's value) as the lower-case words a message ends
// with: "no space left on device", "permission denied".
std::string error_cause(int error_number);

}  // namespace korv
