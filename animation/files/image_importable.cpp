/*
 * Answers for an image without data: counts, row size and flags are 0 and the pixel pointer is
 * null, so callers must check before reading.
 */
#include "animation/files/image_importable.h"

SuperClassIdC ImageImportableC::get_super_class_id() {
  return SuperClassIdC(SUPERCLASS_IMAGE_IMPORTER);
}

std::int32_t ImageImportableC::get_channel_count() { return 0; }

std::int32_t ImageImportableC::get_row_bytes() { return 0; }

const void* ImageImportableC::get_pixels() { return nullptr; }

std::int32_t ImageImportableC::get_frame_count() { return 0; }

std::uint32_t ImageImportableC::get_image_flags() { return 0; }
