/*
 * Stores what a document knows about one imported file: its importer, tag, flags, name, place in
 * the document and a reference tally. The importer is a borrowed pointer that copies share, so no
 * method here releases it. The object does no reading or writing of its own, and its save and load
 * just report success.
 */
#include "animation/files/file_handle.h"

#include <new>

// Returns null when memory runs out. A new handle has file index and parent -1 and no references
// until the setters are called.
FileHandleC* FileHandleC::create_new(ImportableBaseC* importable, std::uint32_t tag) {
  auto* handle = new (std::nothrow) FileHandleC();
  if (handle != nullptr) {
    handle->importable_ = importable;
    handle->tag_ = tag;
  }
  return handle;
}

FileHandleC* FileHandleC::create() { return new (std::nothrow) FileHandleC(); }

FileHandleC* FileHandleC::create(RestorableC* origin) {
  return new (std::nothrow) FileHandleC(origin);
}

// copy and restore are the same for a handle: the importer is shared, never
// duplicated. The file index and the parent stay the receiver's own: they describe
// the receiver's place in its document.
void FileHandleC::copy(RestorableC* source) {
  // The cast is unchecked, so source must be a FileHandleC or null; null leaves the receiver as it
  // was.
  const auto* other = static_cast<const FileHandleC*>(source);
  if (other == nullptr) {
    return;
  }
  reference_count_ = other->reference_count_;
  importable_ = other->importable_;
  tag_ = other->tag_;
  flags_ = other->flags_;
  name_ = other->name_;
}

void FileHandleC::restore(RestorableC* source) { copy(source); }

// Handles are stored as the document's file records, not by themselves.
u32 FileHandleC::save(ChunkSaverC*) { return CHUNK_OK; }

u32 FileHandleC::load(ChunkLoaderC*) { return CHUNK_OK; }

ImportableBaseC* FileHandleC::get_importable() { return importable_; }

// The previous importer is just overwritten, so its owner must still hold it.
void FileHandleC::set_importable(ImportableBaseC* importable) { importable_ = importable; }

std::int32_t FileHandleC::get_file_index() { return file_index_; }

void FileHandleC::set_file_index(std::int32_t index) { file_index_ = index; }

void FileHandleC::add_reference() { ++reference_count_; }

// The count is a plain tally that is raised, zeroed or copied; reaching 0 frees nothing.
void FileHandleC::reset_references() { reference_count_ = 0; }

std::int32_t FileHandleC::get_reference_count() { return reference_count_; }

std::uint32_t FileHandleC::get_tag() { return tag_; }

void FileHandleC::set_tag(std::uint32_t tag) { tag_ = tag; }

std::int32_t FileHandleC::get_parent() { return parent_; }

void FileHandleC::set_parent(std::int32_t parent) { parent_ = parent; }

const char* FileHandleC::get_name() { return name_.c_str(); }

// Null becomes an empty name, so get_name never returns null; the pointer it gave out earlier may
// dangle after this call.
void FileHandleC::set_name(const char* name) { name_ = name != nullptr ? name : ""; }

void FileHandleC::set_flags(std::uint32_t flags) { flags_ = flags; }

void FileHandleC::add_flags(std::uint32_t mask) { flags_ |= mask; }

// Clears just the bits in mask: flags 5 with mask 1 become 4, and toggling 1 then gives 5 again.
void FileHandleC::remove_flags(std::uint32_t mask) { flags_ &= ~mask; }

void FileHandleC::toggle_flags(std::uint32_t mask) { flags_ ^= mask; }

std::uint32_t FileHandleC::get_flags() { return flags_; }
