/*
 * Holds a chosen file with a time offset and scale, either in plain fields or as keys on a file
 * controller. The getters for these values use the keys once the parameter is animated and has
 * some, and the fields otherwise. The setters write a key when the parameter is animated and has a
 * controller, adding the key if the lookup finds none, and then notify the parent. A file must
 * pass the class filters before it is stored by set_file. Saving and loading use one chunk each
 * for the base data, the keys, the file with its filters, and the timing.
 */
#include "animation/params/file_param.h"

#include <cstdint>
#include <new>

#include "animation/files/file_handle.h"
#include "animation/files/importable_base.h"
#include "animation/gizmos/gizmo_base.h"
#include "animation/keys/controller.h"
#include "animation/keys/file_key.h"
#include "animation/chunk/chunk_records.h"

FileParamC::FileParamC() {
  add_flags(PARAM_FLAG_FILE);
  create_controller(CONTROLLER_FILE);
}

// Sets no flag and makes no controller: make_snapshot fills the new object through restore right
// after creating it.
FileParamC::FileParamC(RestorableC* origin) : ParameterBaseC(origin) {}

FileParamC::FileParamC(GizmoBaseC* parent, const char* name, SuperClassIdC super_class_filter,
                       ClassIdentifierC class_filter, i32 id, i32 style, bool animatable)
    : ParameterBaseC(parent, name, id, style, animatable),
      super_class_filter_(super_class_filter),
      class_filter_(class_filter) {
  add_flags(PARAM_FLAG_FILE);
  create_controller(CONTROLLER_FILE);
}

FileParamC* FileParamC::create_new(GizmoBaseC* parent, const char* name,
                                   SuperClassIdC super_class_filter, ClassIdentifierC class_filter,
                                   i32 id, i32 style, bool animatable) {
  return new (std::nothrow)
      FileParamC(parent, name, super_class_filter, class_filter, id, style, animatable);
}

FileParamC* FileParamC::create() { return new (std::nothrow) FileParamC(); }

FileParamC* FileParamC::create(RestorableC* origin) {
  return new (std::nothrow) FileParamC(origin);
}

// A source of another type leaves this object unchanged. The file handle is copied as a pointer,
// so both parameters then refer to the same handle, and no reference is added here.
void FileParamC::copy(RestorableC* source) {
  auto* parameter = dynamic_cast<FileParamC*>(source);
  if (parameter == nullptr) {
    return;
  }
  ParameterBaseC::copy(parameter);
  file_ = parameter->file_;
  super_class_filter_ = parameter->super_class_filter_;
  class_filter_ = parameter->class_filter_;
  time_offset_ = parameter->time_offset_;
  time_scale_ = parameter->time_scale_;
}

void FileParamC::restore(RestorableC* source) { copy(source); }

u32 FileParamC::save(ChunkSaverC* saver) {
  WriteStatus status;
  // Writing goes on after a failure; keep holds on to the first failing status, which is what the
  // caller gets.
  status.keep(save_base_chunk(saver, false));
  if (has_keys()) {
    status.keep(saver->begin_chunk(PARAM_CHUNK_FILE_KEYS, PARAM_CHUNK_VERSION));
    status.keep(controller_->save(saver));
    status.keep(saver->end_chunk());
  }
  if (file_ != nullptr) {
    // The order of these four values is the stored format: file index, super class filter, then
    // the two halves of the class filter. The load case reads them back in the same order.
    status.keep(saver->begin_chunk(PARAM_CHUNK_FILE, PARAM_CHUNK_VERSION));
    status.keep(saver->write_value(static_cast<u32>(file_->get_file_index())));
    status.keep(saver->write_value(super_class_filter_.get_id()));
    status.keep(saver->write_value(class_filter_.get_first()));
    status.keep(saver->write_value(class_filter_.get_second()));
    status.keep(saver->end_chunk());
    status.keep(saver->begin_chunk(PARAM_CHUNK_FILE_TIME, PARAM_CHUNK_VERSION));
    status.keep(saver->write_value(time_offset_));
    status.keep(saver->write_value(time_scale_));
    status.keep(saver->end_chunk());
  }
  return status.get();
}

u32 FileParamC::load(ChunkLoaderC* loader) {
  // Lives outside the handler so that its value lasts from one chunk to the next during this load.
  bool track_loaded = false;
  const u32 result = read_chunk_sequence(loader, [&](u32 id, u32 version) -> u32 {
    // Returning success lets the loop close the chunk and move on to the next one.
    if (version != PARAM_CHUNK_VERSION) {
      return CHUNK_OK;
    }
    switch (id) {
      case PARAM_CHUNK_BASE:
        return ParameterBaseC::load(loader);
      case PARAM_CHUNK_FILE_KEYS:
        return load_controller(loader, CONTROLLER_FILE, track_loaded);
      case PARAM_CHUNK_FILE: {
        // The index stands in for the handle while loading. The patch below is given the address
        // of file_, so this object must stay alive and in place until the loader has applied it.
        u32 index = 0;
        u32 read = loader->read_value(index);
        if (read != CHUNK_OK) {
          return read;
        }
        // The handle exists only once every file record is read; the loader fills
        // the field in then.
        loader->add_file_handle_patch(&file_, index);
        // All three values are read before either filter is assigned, so a failed read leaves both
        // filters as they were.
        u32 filters[3] = {};
        for (u32& field : filters) {
          if (read = loader->read_value(field); read != CHUNK_OK) {
            return read;
          }
        }
        super_class_filter_ = SuperClassIdC(filters[0]);
        class_filter_ = ClassIdentifierC(filters[1], filters[2]);
        return CHUNK_OK;
      }
      case PARAM_CHUNK_FILE_TIME: {
        // Read into locals so that the offset and scale are stored together or not at all.
        i32 offset = 0;
        float scale = 1.0f;
        u32 read = loader->read_value(offset);
        if (read == CHUNK_OK) {
          read = loader->read_value(scale);
        }
        if (read == CHUNK_OK) {
          time_offset_ = offset;
          time_scale_ = scale;
        }
        return read;
      }
      default:
        return CHUNK_OK;
    }
  });
  return load_result(result);
}

i32 FileParamC::get_type() { return PARAM_TYPE_FILE; }

// A default-constructed filter means no restriction, and filters that are set must both match. A
// null handle, or one with no importable, is refused even when no filter is set.
bool FileParamC::accepts(FileHandleC* file) {
  if (file == nullptr) {
    return false;
  }
  ImportableBaseC* importable = file->get_importable();
  if (importable == nullptr) {
    return false;
  }
  if (class_filter_ != ClassIdentifierC() && importable->get_class_id() != class_filter_) {
    return false;
  }
  if (super_class_filter_ != SuperClassIdC() &&
      importable->get_super_class_id() != super_class_filter_) {
    return false;
  }
  return true;
}

// Finds the key in force at a time: the last one at or before it, or the first key for earlier
// times. With keys at 10, 20 and 30, time 5 gives 10, time 25 gives 20 and time 40 gives 30. The
// search relies on keys being in ascending time order. The result is null without a controller or
// keys, or when the chosen key is not a file key.
FileKeyC* FileParamC::step_key(i32 time) {
  if (!controller_) {
    return nullptr;
  }
  const i32 count = controller_->get_key_count();
  if (count == 0) {
    return nullptr;
  }
  KeyC* chosen = controller_->get_key(0);
  if (time > chosen->get_time()) {
    KeyC* last = controller_->get_key(count - 1);
    if (time >= last->get_time()) {
      chosen = last;
    } else {
      for (i32 i = 1; i < count; ++i) {
        KeyC* key = controller_->get_key(i);
        if (key->get_time() > time) {
          break;
        }
        chosen = key;
      }
    }
  }
  return dynamic_cast<FileKeyC*>(chosen);
}

// Applies change to the key at time, adding the key first if there is none. Callers must have
// checked that controller_ is set. The controller is recorded before add_key runs, so its snapshot
// comes before the new key; the key is then recorded separately before change touches it. A key of
// another type is left alone.
template <typename Change>
void FileParamC::change_key_at(i32 time, Change&& change) {
  KeyC* key = controller_->get_key_at_time(time);
  change_child(this, controller_.get(), [&] {
    if (key == nullptr) {
      key = controller_->add_key(time);
    }
    if (auto* file_key = dynamic_cast<FileKeyC*>(key)) {
      change_child(this, file_key, [&] { change(file_key); });
    }
  });
}

// Once keys are in use, the controller's answer stands even if it is null; file_ is not a
// fallback.
FileHandleC* FileParamC::evaluated_file(i32 time) {
  if (is_animated() && has_keys()) {
    FileHandleC* file = nullptr;
    i32 local_time = 0;
    controller_->get_file(&file, &local_time, time);
    return file;
  }
  return file_;
}

// A refused file is stored as null, so it clears the current choice instead of leaving the old one
// in place.
u32 FileParamC::set_file(i32 time, FileHandleC* file) {
  FileHandleC* accepted = accepts(file) ? file : nullptr;
  if (is_animated() && controller_) {
    change_key_at(time, [&](FileKeyC* key) { key->set_file(accepted); });
  }
  // Written in the animated case as well, so the getters return the last file set if the keys are
  // later gone.
  file_ = accepted;
  return notify_parent(time);
}

// Either output pointer may be null when the caller does not need that value.
void FileParamC::get_file(i32 time, FileHandleC** file, i32* local_time) {
  if (is_animated() && has_keys()) {
    FileHandleC* found = nullptr;
    i32 found_time = 0;
    controller_->get_file(&found, &found_time, time);
    if (file != nullptr) {
      *file = found;
    }
    if (local_time != nullptr) {
      *local_time = found_time;
    }
    return;
  }
  if (file != nullptr) {
    *file = file_;
  }
  if (local_time != nullptr) {
    // The sum is made in 64 bits because time plus offset could overflow an i32. The offset is
    // applied before the scale: time 100, offset 20 and scale 0.5 give 60.
    const std::int64_t shifted = static_cast<std::int64_t>(time) + time_offset_;
    *local_time = truncate_to_int(static_cast<float>(shifted) * time_scale_);
  }
}

FileHandleC* FileParamC::get_file(i32 time) { return evaluated_file(time); }

SuperClassIdC FileParamC::get_super_class_filter() { return super_class_filter_; }
ClassIdentifierC FileParamC::get_class_filter() { return class_filter_; }
// A new filter takes effect at the next set_file; the file already held is not checked again.
void FileParamC::set_super_class_filter(SuperClassIdC filter) { super_class_filter_ = filter; }
void FileParamC::set_class_filter(ClassIdentifierC filter) { class_filter_ = filter; }

u32 FileParamC::set_time_offset(i32 time, i32 offset) {
  if (is_animated() && controller_) {
    change_key_at(time, [&](FileKeyC* key) { key->set_time_offset(offset); });
  } else {
    // Reached only when no key takes the value, so an edit of an animated offset leaves the field
    // unchanged.
    time_offset_ = offset;
  }
  return notify_parent(time);
}

u32 FileParamC::set_time_scale(i32 time, float scale) {
  if (is_animated() && controller_) {
    change_key_at(time, [&](FileKeyC* key) { key->set_time_scale(scale); });
  } else {
    time_scale_ = scale;
  }
  return notify_parent(time);
}

i32 FileParamC::get_time_offset(i32 time) {
  if (is_animated() && has_keys()) {
    FileKeyC* key = step_key(time);
    // A key that is not a file key counts as having no shift; get_time_scale likewise answers 1.
    return key != nullptr ? key->get_time_offset() : 0;
  }
  return time_offset_;
}

float FileParamC::get_time_scale(i32 time) {
  if (is_animated() && has_keys()) {
    FileKeyC* key = step_key(time);
    return key != nullptr ? key->get_time_scale() : 1.0f;
  }
  return time_scale_;
}

// Gives the playing time after scaling: a file of length 300 at scale 2 lasts 150. The result is
// -1 when there is no file or it has no importable.
i32 FileParamC::get_duration(i32 time, TimeBaseC* time_base) {
  FileHandleC* file = file_;
  float scale = time_scale_;
  if (is_animated() && has_keys()) {
    // File and scale are taken from the same key, so the length is never divided by another key's
    // scale.
    FileKeyC* key = step_key(time);
    file = key != nullptr ? key->get_file() : nullptr;
    scale = key != nullptr ? key->get_time_scale() : 1.0f;
  }
  if (file == nullptr || file->get_importable() == nullptr) {
    return -1;
  }
  const float duration = static_cast<float>(file->get_importable()->get_duration(time_base));
  return truncate_to_int(duration / scale);
}

// The label comes from the importable as it is, without the parameter's offset or scale; 0 stands
// for no file. get_end_label follows the same rules.
float FileParamC::get_start_label(i32 time, TimeBaseC* time_base) {
  FileHandleC* file = evaluated_file(time);
  if (file == nullptr || file->get_importable() == nullptr) {
    return 0.0f;
  }
  return file->get_importable()->get_start_label(time_base);
}

float FileParamC::get_end_label(i32 time, TimeBaseC* time_base) {
  FileHandleC* file = evaluated_file(time);
  if (file == nullptr || file->get_importable() == nullptr) {
    return 0.0f;
  }
  return file->get_importable()->get_end_label(time_base);
}

u32 FileParamC::notify_file_changed(FileHandleC* file) {
  if (is_animated() && has_keys()) {
    const i32 count = controller_->get_key_count();
    for (i32 i = 0; i < count; ++i) {
      auto* key = dynamic_cast<FileKeyC*>(controller_->get_key(i));
      if (key != nullptr && key->get_file() == file) {
        // Stops at the first key that uses the file, so the parent is notified once, with that
        // key's time. If keys at 20 and 30 both hold it, 20 is reported.
        return notify_parent(key->get_time());
      }
    }
    return 0;
  }
  // Without keys there is no key time to report, so time 0 is passed.
  return file == file_ ? notify_parent(0) : 0;
}

// Adds one reference per key, so a file used by three keys gains three. While keys are in use,
// file_ is not counted.
void FileParamC::add_file_references() {
  if (is_animated() && has_keys()) {
    const i32 count = controller_->get_key_count();
    for (i32 i = 0; i < count; ++i) {
      auto* key = dynamic_cast<FileKeyC*>(controller_->get_key(i));
      if (key != nullptr && key->get_file() != nullptr) {
        key->get_file()->add_reference();
      }
    }
  } else if (file_ != nullptr) {
    file_->add_reference();
  }
}
