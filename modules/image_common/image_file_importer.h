// The importer of one image file, shared by every image format module: it reads the
// file (within the limits of image_limits.h), decodes it with its format's decoder,
// keeps the file's bytes in its document record (chunks 0x1000 name, 0x2000 bytes),
// and makes and binds the texture. The decoded pixels are not kept beside the texture:
// they wait for it among the kept pixels (kept_pixels.h) and are decoded again when a
// texture must be made again. Formats differ only in their ImageFormatC.
// Operations continue ImageImportableC's table; the layout is in docs/image-modules.md.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animation/files/image_importable.h"
#include "modules/image_common/decoded_image.h"
#include "modules/image_common/image_format.h"
#include "modules/image_common/image_texture.h"

inline constexpr u32 IMAGE_RECORD_NAME = 0x1000;
inline constexpr u32 IMAGE_RECORD_BYTES = 0x2000;

class ImageFileImporterC : public ImageImportableC {
 public:
  explicit ImageFileImporterC(const ImageFormatC& format);
  // Restore data: shares the origin's picture once restored.
  ImageFileImporterC(const ImageFormatC& format, RestorableC* origin);

  // 0, 5-7: copy and restore both share the source's file and picture.
  ImageFileImporterC* create() override;
  ImageFileImporterC* create(RestorableC* origin) override;
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  // 14, 15
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;
  // 16-34
  const char* get_filename() override;
  bool load_file(const char* file_name, ImportInterfaceC* import_interface) override;
  // Makes the texture in the graphics device's context.
  void initialize(std::uint32_t reason, DeviceListC* device_list, TimeBaseC* time) override;
  ClassIdentifierC get_class_id() override;
  const char* get_class_name() override;
  const char* get_info() override;
  void eval_state(std::int32_t time, DeviceListC* device_list, TimeBaseC* time_base) override;
  std::int32_t get_duration(TimeBaseC* time) override;
  float get_start_label(TimeBaseC* time) override;
  float get_end_label(TimeBaseC* time) override;
  ClassIdentifierC get_default_effect() override;
  // 35-42
  float get_width() override;
  float get_height() override;
  std::int32_t get_channel_count() override;
  std::int32_t get_row_bytes() override;
  const void* get_pixels() override;
  std::int32_t get_frame_count() override;
  std::uint32_t get_image_flags() override;
  void bind_image(DeviceObjectC* device, std::int32_t mode) override;

  // Reads and decodes bytes as if they were the file file_name; the importer keeps
  // them. False, with get_error(), when they do not decode.
  bool load_bytes(const std::string& file_name, std::vector<std::uint8_t> bytes);
  // Why the last load did not decode (empty after a good one).
  const std::string& get_error() const;
  // The decoded picture, decoded again when it was let go; the importer then holds
  // it until its texture is made. Null when the file does not decode.
  const DecodedImageC* get_image();
  const ImageTextureC& get_texture() const { return texture_; }

 protected:
  ~ImageFileImporterC() override = default;

 private:
  // One file as read: shared by copies and restore data, never changed once made. Its
  // pixels, while kept, are kept for it among the kept pixels.
  struct ImageFileC {
    ImageFileC() = default;
    ImageFileC(const ImageFileC&) = delete;
    ImageFileC& operator=(const ImageFileC&) = delete;
    ~ImageFileC();

    std::string file_name;
    std::vector<std::uint8_t> bytes;
    bool decoded = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t channels = 0;
    bool transparent = false;
    std::string error;
    std::string info;
  };

  void set_file(std::shared_ptr<const ImageFileC> file);
  bool decodes() const { return file_ != nullptr && file_->decoded; }
  // The kept pixels, or the file decoded again (and kept when keep is set).
  std::shared_ptr<const DecodedImageC> pixels(bool keep);
  // Makes the texture in the current context and lets the pixels go; a picture larger
  // than the context's textures is refused once, with one line on stderr.
  void make_texture();

  const ImageFormatC& format_;
  std::shared_ptr<const ImageFileC> file_;
  std::shared_ptr<const DecodedImageC> held_;  // handed out by get_image
  ImageTextureC texture_;
  bool refused_ = false;
};

// Reads a whole file of at most kMaxImageFileBytes; false with a reason otherwise.
bool read_image_file(const std::string& path, std::vector<std::uint8_t>& bytes,
                     std::string& error);
