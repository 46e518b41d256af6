// FileParamC: the parameter through which an effect refers to a file of the document
// (a 3D scene, an image, a nested scene), optionally restricted to one importer class
// or family, with the time offset and speed at which the file's own animation runs.
// Animated, its file keys switch files and timing over time. The file handle is not
// owned; documents store it as a file-list index that the loader patches.
#pragma once

#include "animation/params/parameter_base.h"
#include "animation/plugin/class_id.h"

class FileHandleC;
class FileKeyC;
class TimeBaseC;

class FileParamC : public ParameterBaseC {
 public:
  FileParamC();
  explicit FileParamC(RestorableC* origin);
  FileParamC(GizmoBaseC* parent, const char* name, SuperClassIdC super_class_filter,
             ClassIdentifierC class_filter, i32 id, i32 style, bool animatable);

  static FileParamC* create_new(GizmoBaseC* parent, const char* name,
                                SuperClassIdC super_class_filter, ClassIdentifierC class_filter,
                                i32 id, i32 style, bool animatable);

  FileParamC* create() override;
  FileParamC* create(RestorableC* origin) override;
  // copy and restore are the same: base fields, file, filters and timing; each object
  // keeps its own controller.
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  i32 get_type() override;

  // A file whose importer fails the filters is stored as null.
  virtual u32 set_file(i32 time, FileHandleC* file);                     // 37
  virtual void get_file(i32 time, FileHandleC** file, i32* local_time);  // 38
  virtual FileHandleC* get_file(i32 time);                               // 39
  virtual SuperClassIdC get_super_class_filter();                        // 40
  virtual ClassIdentifierC get_class_filter();                           // 41
  virtual void set_super_class_filter(SuperClassIdC filter);             // 42
  virtual void set_class_filter(ClassIdentifierC filter);                // 43
  virtual u32 set_time_offset(i32 time, i32 offset);                     // 44
  virtual u32 set_time_scale(i32 time, float scale);                     // 45
  virtual i32 get_time_offset(i32 time);                                 // 46
  virtual float get_time_scale(i32 time);                                // 47
  // -1 without a file or importer.
  virtual i32 get_duration(i32 time, TimeBaseC* time_base);       // 48
  virtual float get_start_label(i32 time, TimeBaseC* time_base);  // 49
  virtual float get_end_label(i32 time, TimeBaseC* time_base);    // 50
  virtual u32 notify_file_changed(FileHandleC* file);             // 51
  virtual void add_file_references();                             // 52

 protected:
  ~FileParamC() override = default;

 private:
  bool accepts(FileHandleC* file);
  // The key in force at time by the step rule (ignores the out-of-range modes);
  // null without keys.
  FileKeyC* step_key(i32 time);
  // The file key at exactly time, created when missing, changed by change under this
  // parameter's undo recorder.
  template <typename Change>
  void change_key_at(i32 time, Change&& change);
  // The file in force at time by the controller's own evaluation when animated with
  // keys, else the static file.
  FileHandleC* evaluated_file(i32 time);

  FileHandleC* file_ = nullptr;
  SuperClassIdC super_class_filter_;
  ClassIdentifierC class_filter_;
  i32 time_offset_ = 0;
  float time_scale_ = 1.0f;
};
