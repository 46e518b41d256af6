/*
 * Manages a list of file handles together with the importers they hold, and decides who releases
 * them. Handles taken over from another list are noted in shared_, and this list never releases
 * those. With an undo recorder installed, added and removed objects are reported to it, and a
 * removed one is left to it instead of being released here. Reloading, replacing and editing a
 * file do nothing without a recorder. The searches compare importers, so folders, which have none,
 * are never found by them.
 */
#include "engine/files/file_list.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "animation/files/file_handle.h"
#include "animation/files/import_interface.h"
#include "animation/files/importable_base.h"

namespace {

// The file name and extension of a path written with either kind of separator and an
// optional drive ("C:\maps\Tex.PNG" gives "Tex" and ".PNG").
struct PathTail {
  // Both views point into the path that was split, so that text must outlive them.
  std::string_view name;
  std::string_view extension;
};

PathTail split_path_tail(std::string_view path) {
  // The folder part goes first, so a dot in a folder name is not taken for the extension:
  // "v1.2/tex" gives "tex" and no extension. With several dots the last one counts: "a.tar.gz"
  // gives "a.tar" and ".gz".
  const std::size_t separator = path.find_last_of("\\/:");
  std::string_view tail = separator == std::string_view::npos ? path : path.substr(separator + 1);
  const std::size_t dot = tail.rfind('.');
  if (dot == std::string_view::npos) {
    return {tail, {}};
  }
  return {tail.substr(0, dot), tail.substr(dot)};
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // The sizes must be compared first, because this form of std::equal reads as many characters
  // from b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char above 127 may have,
           // hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

void release_object(ModuleObjectC* object) {
  if (object != nullptr) {
    object->release();
  }
}

}  // namespace

FileListC* FileListC::create_new() { return new (std::nothrow) FileListC(); }

FileListC* FileListC::create() { return create_new(); }

FileListC* FileListC::create(RestorableC* origin) { return new (std::nothrow) FileListC(origin); }

FileListC::FileListC() = default;

FileListC::FileListC(RestorableC* origin) : RestorableC(origin) {}

FileListC::~FileListC() { release_own(handles_.take_all()); }

// Does not check that the handle is in the list, so callers must pass one that is or just was.
// remove_file_at relies on this when it asks after taking the handle out.
bool FileListC::owns(const FileHandleC* handle) const {
  return handles_.owned() && std::find(shared_.begin(), shared_.end(), handle) == shared_.end();
}

void FileListC::release_own(const std::vector<FileHandleC*>& handles) {
  std::vector<FileHandleC*> own;
  for (FileHandleC* handle : handles) {
    if (owns(handle)) {
      own.push_back(handle);
    }
  }
  // The handles must still exist during this step: it gets the importers from them and compares
  // their addresses with the stored references.
  release_importers_referrers_first(own);
  for (FileHandleC* handle : own) {
    release_object(handle);
  }
}

// Importers first: their data may point at other handles of the list. An importer's
// data may also point into another importer's data (a nested scene's effects hold the
// lights of a 3D scene file it shows), so an importer goes only after every importer
// that refers to it; what is left in a cycle goes in list order.
void FileListC::release_importers_referrers_first(const std::vector<FileHandleC*>& handles) {
  // Runs parallel to handles: alive[i] is the importer of handles[i], and null once it is released
  // or if there was none.
  std::vector<ImportableBaseC*> alive;
  for (FileHandleC* handle : handles) {
    alive.push_back(handle->get_importable());
  }
  // An importer that refers to its own handle also counts as referred to, so it waits for the
  // final loop.
  auto referred = [&](const FileHandleC* target) {
    for (ImportableBaseC* importer : alive) {
      if (importer == nullptr) {
        continue;
      }
      const std::int32_t count = importer->get_reference_file_count();
      for (std::int32_t i = 0; i < count; ++i) {
        if (importer->get_reference_file(i) == target) {
          return true;
        }
      }
    }
    return false;
  };
  // Repeats until a pass releases nothing. If B stands before A and A's importer refers to B, the
  // first pass keeps B's importer and releases A's, the second releases B's, and the third finds
  // nothing and ends the loop.
  for (bool released = true; released;) {
    released = false;
    for (std::size_t i = 0; i < handles.size(); ++i) {
      if (alive[i] != nullptr && !referred(handles[i])) {
        // The slot is cleared as the importer goes, so referred no longer questions it and the
        // final loop cannot release it again.
        release_object(std::exchange(alive[i], nullptr));
        released = true;
      }
    }
  }
  for (ImportableBaseC*& importer : alive) {
    release_object(std::exchange(importer, nullptr));
  }
}

void FileListC::copy(RestorableC* source) {
  // The cast is unchecked: source must be a FileListC or null.
  const auto* other = static_cast<const FileListC*>(source);
  if (other == nullptr || other == this) {
    return;
  }
  const auto holds = [](const SubObjectList<FileHandleC>& list, const FileHandleC* handle) {
    return std::find(list.begin(), list.end(), handle) != list.end();
  };
  // Handles of its own that this list keeps stay its own; the others it receives stay
  // the source's (two owners would release them twice); its own that it no longer
  // holds would be lost, so they are released.
  std::vector<FileHandleC*> dropped;
  // If this list owns A and B and the source holds B and C, then A is dropped, B stays its own,
  // and C is noted as shared.
  for (FileHandleC* handle : handles_) {
    if (owns(handle) && !holds(other->handles_, handle)) {
      dropped.push_back(handle);
    }
  }
  std::vector<FileHandleC*> shared;
  for (FileHandleC* handle : other->handles_) {
    if (!holds(handles_, handle) || !owns(handle)) {
      shared.push_back(handle);
    }
  }
  // Both sets are worked out before this point because owns and holds read the old handles_ and
  // shared_. release_own asks owns again, so it too must run before shared_ is replaced.
  release_own(dropped);
  handles_.share(other->handles_);
  shared_ = std::move(shared);
}

void FileListC::restore(RestorableC* source) {
  const auto* other = static_cast<const FileListC*>(source);
  if (other != nullptr && other != this) {
    handles_.share(other->handles_);
  }
}

// The document writer stores the handles as file records; the list itself has no record.
u32 FileListC::save(ChunkSaverC*) { return CHUNK_OK; }

u32 FileListC::load(ChunkLoaderC*) { return CHUNK_OK; }

FileHandleC* FileListC::add_file(ImportableBaseC* importable, std::uint32_t tag) {
  FileHandleC* handle = FileHandleC::create_new(importable, tag);
  if (handle == nullptr) {
    return nullptr;
  }
  handles_.push_back(handle);
  if (UndoRecorderC* undo = get_undo()) {
    if (importable != nullptr) {
      // The importer is reported before its handle, the same order in which remove_file_at reports
      // a removal.
      undo->take_added_or_removed(importable, UNDO_ADDED);
    }
    undo->take_added_or_removed(handle, UNDO_ADDED);
  }
  return handle;
}

FileHandleC* FileListC::add_folder(const char* name, std::uint32_t tag) {
  FileHandleC* handle = FileHandleC::create_new(nullptr, tag);
  if (handle == nullptr) {
    return nullptr;
  }
  handle->set_name(name);
  handle->set_flags(FILE_HANDLE_FOLDER);
  handles_.push_back(handle);
  if (UndoRecorderC* undo = get_undo()) {
    undo->take_added_or_removed(handle, UNDO_ADDED);
  }
  return handle;
}

std::uint32_t FileListC::get_file_count() { return static_cast<std::uint32_t>(handles_.size()); }

// Builds a second importer of the same class, loads the file into it and only then swaps it into
// the handle, so the handle and its position stay and references to the handle remain valid.
void FileListC::exchange_importer(std::uint32_t index, const char* file_name, bool copy_old,
                                  ImportInterfaceC* import_interface) {
  UndoRecorderC* undo = get_undo();
  FileHandleC* handle = get_file(index);
  // Without a recorder nobody would take over the old importer, so nothing is exchanged.
  if (undo == nullptr || handle == nullptr) {
    return;
  }
  ImportableBaseC* old_importer = handle->get_importable();
  if (old_importer == nullptr) {
    return;
  }
  ImportableBaseC* new_importer = old_importer->create();
  if (new_importer == nullptr) {
    return;
  }
  // A reload carries the old importer's data over before reading the file; a replacement starts
  // from a newly created importer.
  if (copy_old) {
    new_importer->copy(old_importer);
  }
  // The editing host learns through the interface whether the file could be read.
  new_importer->load_file(file_name != nullptr ? file_name : old_importer->get_filename(),
                          import_interface);
  if (import_interface != nullptr) {
    import_interface->importer_created(new_importer, 1);
  }
  undo->take_added_or_removed(old_importer, UNDO_REMOVED);
  undo->take_added_or_removed(new_importer, UNDO_ADDED);
  change_child(this, handle, [&] { handle->set_importable(new_importer); });
}

void FileListC::reload_file(std::uint32_t index, ImportInterfaceC* import_interface) {
  exchange_importer(index, nullptr, true, import_interface);
}

void FileListC::replace_file(std::uint32_t index, const char* file_name,
                             ImportInterfaceC* import_interface) {
  // exchange_importer takes a null name to mean the old importer's own file, so null has to be
  // stopped here.
  if (file_name == nullptr) {
    return;
  }
  exchange_importer(index, file_name, false, import_interface);
}

// Drive and folder are ignored: "D:\new\tex.png" finds a handle whose file is "maps/Tex.PNG". If
// several match, the first in the list is returned.
FileHandleC* FileListC::find_file_by_name(const char* path) {
  if (path == nullptr) {
    return nullptr;
  }
  const PathTail wanted = split_path_tail(path);
  // A path that ends in a separator, or whose last part is only an extension such as ".png", names
  // no file.
  if (wanted.name.empty()) {
    return nullptr;
  }
  for (FileHandleC* handle : handles_) {
    ImportableBaseC* importer = handle->get_importable();
    if (importer == nullptr) {
      continue;
    }
    const char* file_name = importer->get_filename();
    if (file_name == nullptr) {
      continue;
    }
    const PathTail tail = split_path_tail(file_name);
    if (equal_ignoring_case(tail.name, wanted.name) &&
        equal_ignoring_case(tail.extension, wanted.extension)) {
      return handle;
    }
  }
  return nullptr;
}

FileHandleC* FileListC::get_file(std::uint32_t index) {
  return index < handles_.size() ? handles_[index] : nullptr;
}

FileHandleC* FileListC::find_file_by_importable(ImportableBaseC* other) {
  if (other == nullptr) {
    return nullptr;
  }
  for (FileHandleC* handle : handles_) {
    ImportableBaseC* importer = handle->get_importable();
    if (importer != nullptr && importer->is_same_file(other)) {
      return handle;
    }
  }
  return nullptr;
}

void FileListC::remove_file(FileHandleC* handle) {
  const auto found = std::find(handles_.begin(), handles_.end(), handle);
  if (handle != nullptr && found != handles_.end()) {
    remove_file_at(static_cast<std::uint32_t>(found - handles_.begin()));
  }
}

void FileListC::remove_file_at(std::uint32_t index) {
  FileHandleC* handle = get_file(index);
  if (handle == nullptr) {
    return;
  }
  // Fetched now because the handle may be released below.
  ImportableBaseC* importer = handle->get_importable();
  handles_.take(index);
  if (UndoRecorderC* undo = get_undo()) {
    if (importer != nullptr) {
      undo->take_added_or_removed(importer, UNDO_REMOVED);
    }
    undo->take_added_or_removed(handle, UNDO_REMOVED);
    return;
  }
  // A handle that belongs to another list only leaves this one. For an owned handle the importer
  // goes first, as in release_own.
  if (owns(handle)) {
    release_object(importer);
    release_object(handle);
  }
  shared_.erase(std::remove(shared_.begin(), shared_.end(), handle), shared_.end());
}

bool FileListC::edit_file(std::uint32_t index, void* a, void* b, void* c) {
  UndoRecorderC* undo = get_undo();
  FileHandleC* handle = get_file(index);
  // The three outcomes differ: true when there is no such handle or no recorder, false for a
  // handle without an importer, otherwise the importer's own answer.
  if (handle == nullptr || undo == nullptr) {
    return true;
  }
  ImportableBaseC* importer = handle->get_importable();
  if (importer == nullptr) {
    return false;
  }
  bool answer = true;
  change_child(this, importer, [&] { answer = importer->host_query_2(a, b, c); });
  return answer;
}

void FileListC::count_references() {
  // All counts are reset before any is raised, because a reference can point to a later handle. In
  // a single pass, handle 0 would raise the count of handle 1, whose own turn would then clear it.
  for (FileHandleC* handle : handles_) {
    handle->reset_references();
  }
  for (FileHandleC* handle : handles_) {
    ImportableBaseC* importer = handle->get_importable();
    if (importer == nullptr) {
      continue;
    }
    const std::int32_t count = importer->get_reference_file_count();
    for (std::int32_t i = 0; i < count; ++i) {
      // Empty reference slots are skipped, and a file named in two slots is counted twice.
      if (FileHandleC* used = importer->get_reference_file(i)) {
        used->add_reference();
      }
    }
  }
}
