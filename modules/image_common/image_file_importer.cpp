/*
 * Turns an image file's bytes into a picture through the decode function of an ImageFormatC, and
 * answers for its size, pixels, texture and chunk records. Loading from disk, from chunks or by
 * copy ends in set_file(), which swaps in an immutable, shareable ImageFileC and drops what was
 * derived from the former one. That object keeps the undecoded bytes, so pixels may be discarded
 * at any time and decoded again. pixels() tries held_, then the shared KeptPixelsC pool, then a
 * new decode; make_texture() uploads the result and lets go of the pixels.
 */
#include "modules/image_common/image_file_importer.h"

#include <cstdio>
#include <span>

#include "animation/device/device_list.h"
#include "animation/device/graphics_device.h"
#include "animation/chunk/chunk_fields.h"
#include "animation/chunk/chunk_records.h"
#include "animation/files/import_interface.h"
#include "modules/image_common/image_limits.h"
#include "modules/image_common/kept_pixels.h"
#include "platform/printable_text.h"
#include "platform/regular_file.h"

namespace {

// Both records are written with this version; load() skips a record that carries another one.
constexpr u32 kRecordVersion = 1;

// Describes the file's own layout, not that of the decoded pixels: an 8-bit grey PNG of 640 x 480
// reads "png, 640 x 480, 1 channels, 8 bits", though its pixels hold 3 or 4 channels. snprintf
// cuts anything past 127 characters.
std::string info_text(const DecodedImageC& image) {
  char text[128];
  std::snprintf(text, sizeof text, "%s, %u x %u, %u channels, %u bits", image.format.c_str(),
                image.width, image.height, image.source_channels, image.source_bits);
  return text;
}

}  // namespace

bool read_image_file(const std::string& path, std::vector<std::uint8_t>& bytes,
                     std::string& error) {
  return korv::read_regular_file(path.c_str(), kImageFileLimit, bytes, error);
}

ImageFileImporterC::ImageFileImporterC(const ImageFormatC& format) : format_(format) {}

ImageFileImporterC::ImageFileImporterC(const ImageFormatC& format, RestorableC* origin)
    : ImageImportableC(origin), format_(format) {}

ImageFileImporterC* ImageFileImporterC::create() { return new ImageFileImporterC(format_); }

ImageFileImporterC* ImageFileImporterC::create(RestorableC* origin) {
  return new ImageFileImporterC(format_, origin);
}

// The pool finds pixels by the address of the ImageFileC. Without this, a later file allocated at
// the same address could be given this one's pixels.
ImageFileImporterC::ImageFileC::~ImageFileC() { KeptPixelsC::forget(this); }

void ImageFileImporterC::set_file(std::shared_ptr<const ImageFileC> file) {
  file_ = std::move(file);
  // Held pixels, the texture and the size refusal all belong to the former file; keeping one would
  // show the old picture or block the new.
  held_.reset();
  texture_.release();
  refused_ = false;
}

void ImageFileImporterC::copy(RestorableC* source) {
  auto* other = dynamic_cast<ImageFileImporterC*>(source);
  // Formats are compared by address, since the bytes mean something only to the decoder that took
  // them. The two importers then share one ImageFileC, but each makes its own texture. A copy from
  // itself would only throw the texture away.
  if (other != nullptr && other != this && &other->format_ == &format_) {
    set_file(other->file_);
  }
}

void ImageFileImporterC::restore(RestorableC* source) { copy(source); }

// Bytes that do not decode are installed too, with the error text, so save() still writes them and
// get_error() can tell the reason.
bool ImageFileImporterC::load_bytes(const std::string& file_name,
                                    std::vector<std::uint8_t> bytes) {
  auto file = std::make_shared<ImageFileC>();
  file->file_name = file_name;
  file->bytes = std::move(bytes);
  auto image = std::make_shared<DecodedImageC>();
  std::string error;
  if (format_.decode(std::span<const std::uint8_t>(file->bytes), *image, error)) {
    file->decoded = true;
    file->width = image->width;
    file->height = image->height;
    file->channels = image->channels;
    file->transparent = image->has_transparency();
    file->info = info_text(*image);
    // Kept for the texture, which is likely made soon after the load.
    KeptPixelsC::shared().keep(file.get(), std::move(image));
  } else {
    file->error = error.empty() ? "the image does not decode" : error;
    file->info = "error: " + file->error;
  }
  // Read before the move, which leaves file null.
  const bool decoded = file->decoded;
  set_file(std::move(file));
  return decoded;
}

// A null name leaves the present picture alone, while a failed read replaces it with an entry that
// holds only the error. The callback comes last, so get_error() already speaks of this load.
bool ImageFileImporterC::load_file(const char* file_name, ImportInterfaceC* import_interface) {
  if (file_name == nullptr) {
    return false;
  }
  std::vector<std::uint8_t> bytes;
  std::string error;
  bool loaded = false;
  if (!read_image_file(file_name, bytes, error)) {
    auto file = std::make_shared<ImageFileC>();
    file->error = error;
    file->info = "error: " + error;
    set_file(std::move(file));
  } else {
    loaded = load_bytes(file_name, std::move(bytes));
  }
  if (!loaded && import_interface != nullptr) {
    import_interface->load_failed(this, get_error().c_str());
  }
  return loaded;
}

const std::string& ImageFileImporterC::get_error() const {
  static const std::string kNone;
  return file_ != nullptr ? file_->error : kNone;
}

std::shared_ptr<const DecodedImageC> ImageFileImporterC::pixels(bool keep) {
  if (held_ != nullptr || !decodes()) {
    return held_;
  }
  if (std::shared_ptr<const DecodedImageC> kept = KeptPixelsC::shared().find(file_.get())) {
    return kept;
  }
  auto image = std::make_shared<DecodedImageC>();
  std::string error;
  if (!format_.decode(std::span<const std::uint8_t>(file_->bytes), *image, error)) {
    return nullptr;
  }
  if (keep) {
    KeptPixelsC::shared().keep(file_.get(), image);
  }
  return image;
}

// held_ keeps the pixels alive behind the raw pointer. The pointer is good until set_file() or a
// successful texture upload resets held_.
const DecodedImageC* ImageFileImporterC::get_image() {
  held_ = pixels(true);
  return held_.get();
}

void ImageFileImporterC::make_texture() {
  if (!decodes() || refused_) {
    return;
  }
  std::uint32_t largest = 0;
  // The recorded size is checked first, so a picture too large for the device is not decoded for
  // nothing.
  switch (ImageTextureC::fit(file_->width, file_->height, largest)) {
    case ImageTextureC::Fit::no_context:
      // refused_ stays false here, so a later call tries again once there is a context.
      return;
    case ImageTextureC::Fit::too_large:
      // Stops further attempts, and a repeat of the message at each bind, until set_file() brings
      // another file.
      refused_ = true;
      std::fprintf(stderr, "%s %s: %u x %u is larger than this device's largest texture (%u x %u): not drawn\n",
                   format_.class_name, korv::printable_text(file_->file_name).c_str(), file_->width,
                   file_->height, largest, largest);
      return;
    case ImageTextureC::Fit::fits:
      break;
  }
  // Decoded again only for the texture: not kept, so no other picture's kept pixels go.
  const std::shared_ptr<const DecodedImageC> image = pixels(false);
  if (image != nullptr && texture_.upload(*image)) {
    // With the texture made, the decoded pixels are let go; a later get_image() decodes the bytes
    // again. After a failed upload they stay.
    held_.reset();
    KeptPixelsC::shared().drop(file_.get());
  }
}

u32 ImageFileImporterC::save(ChunkSaverC* saver) {
  WriteStatus status;
  const std::string name = file_ != nullptr ? file_->file_name : std::string();
  status.keep(saver->begin_chunk(IMAGE_RECORD_NAME, kRecordVersion));
  status.keep(saver->write_string(name.substr(0, 65535).c_str()));
  status.keep(saver->end_chunk());
  // A file that could not be read has no bytes, and then the name record stands alone.
  if (file_ != nullptr && !file_->bytes.empty()) {
    const auto count = static_cast<u32>(file_->bytes.size());
    status.keep(saver->begin_chunk(IMAGE_RECORD_BYTES, kRecordVersion));
    status.keep(saver->write(&count, sizeof count));
    status.keep(saver->write(file_->bytes.data(), count));
    status.keep(saver->end_chunk());
  }
  return status.get();
}

// A chunk error returns early and leaves the present picture untouched. An image that does not
// decode is only reported through add_error(), and the result is still CHUNK_OK, so one bad
// picture does not fail the load around it.
u32 ImageFileImporterC::load(ChunkLoaderC* loader) {
  std::string name;
  std::vector<std::uint8_t> bytes;
  bool have_bytes = false;
  const u32 result = read_chunk_sequence(loader, [&](u32 id, u32 version) -> u32 {
    if (version != kRecordVersion) {
      return CHUNK_OK;
    }
    if (id == IMAGE_RECORD_NAME) {
      return loader->read_string(name);
    }
    if (id == IMAGE_RECORD_BYTES) {
      u32 count = 0;
      const u32 status = read_list_count(loader, 1, count);
      if (status != CHUNK_OK) {
        return status;
      }
      // Checked before the resize, so a damaged count cannot ask for a huge allocation.
      if (count > kMaxImageFileBytes) {
        return CHUNK_READ_ERROR;
      }
      bytes.resize(count);
      have_bytes = true;
      return count == 0 ? CHUNK_OK : loader->read(bytes.data(), count);
    }
    return CHUNK_OK;
  });
  if (result != CHUNK_OK && result != CHUNK_END) {
    return result;
  }
  if (!have_bytes) {
    bytes.clear();
  }
  if (!load_bytes(name, std::move(bytes))) {
    const std::string text =
        std::string("- Load File: ") + format_.class_name + " " + name + ": " + get_error();
    loader->add_error(text.c_str());
  }
  return CHUNK_OK;
}

const char* ImageFileImporterC::get_filename() {
  return file_ != nullptr ? file_->file_name.c_str() : "";
}

void ImageFileImporterC::initialize(std::uint32_t, DeviceListC* device_list, TimeBaseC*) {
  if (!decodes()) {
    return;
  }
  DeviceObjectC* device =
      device_list != nullptr
          ? device_list->find_device_by_super_class(SuperClassIdC(SUPERCLASS_GRAPHICS_DEVICE))
          : nullptr;
  if (device != nullptr) {
    // Has to come before the texture check and the upload, as both depend on the context that is
    // current.
    static_cast<GraphicsDeviceC*>(device)->activate();
  }
  // A texture of the context that is current stays; one of a lost context is made again.
  if (!texture_.made_in_current_context()) {
    make_texture();
  }
}

ClassIdentifierC ImageFileImporterC::get_class_id() { return format_.get_class_id(); }

const char* ImageFileImporterC::get_class_name() { return format_.class_name; }

const char* ImageFileImporterC::get_info() { return file_ != nullptr ? file_->info.c_str() : ""; }

void ImageFileImporterC::eval_state(std::int32_t, DeviceListC*, TimeBaseC*) {}

std::int32_t ImageFileImporterC::get_duration(TimeBaseC*) { return 0; }

float ImageFileImporterC::get_start_label(TimeBaseC*) { return 0.0f; }

float ImageFileImporterC::get_end_label(TimeBaseC*) { return 0.0f; }

ClassIdentifierC ImageFileImporterC::get_default_effect() {
  return {kXImageClassFirst, kXImageClassSecond};
}

float ImageFileImporterC::get_width() {
  return decodes() ? static_cast<float>(file_->width) : 0.0f;
}

float ImageFileImporterC::get_height() {
  return decodes() ? static_cast<float>(file_->height) : 0.0f;
}

std::int32_t ImageFileImporterC::get_channel_count() {
  return decodes() ? static_cast<std::int32_t>(file_->channels) : 0;
}

// Rows are packed without padding: 640 pixels of 3 channels give 1920 bytes.
std::int32_t ImageFileImporterC::get_row_bytes() {
  return decodes() ? static_cast<std::int32_t>(file_->width * file_->channels) : 0;
}

const void* ImageFileImporterC::get_pixels() {
  const DecodedImageC* image = get_image();
  return image != nullptr ? image->pixels.data() : nullptr;
}

std::int32_t ImageFileImporterC::get_frame_count() { return decodes() ? 1 : 0; }

// Goes by the alpha values found at load, not by the presence of an alpha channel: RGBA pixels
// that are all at 255 give 0.
std::uint32_t ImageFileImporterC::get_image_flags() {
  return decodes() && file_->transparent ? IMAGE_HAS_TRANSPARENCY : 0;
}

// Makes the texture on first use if initialize() could not; after a size refusal make_texture()
// returns at once.
void ImageFileImporterC::bind_image(DeviceObjectC*, std::int32_t mode) {
  if (!texture_.made()) {
    make_texture();
  }
  texture_.bind(mode);
}
