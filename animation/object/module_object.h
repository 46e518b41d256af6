// The object base classes every stored or shared object derives from. An object is
// created and destroyed by the module that holds its code: callers end it with
// release(), never with delete. Virtual operations are declared in their fixed order,
// which is the binary interface between separately built modules.
#pragma once

#include <memory>

#include "animation/chunk/chunk_loader.h"
#include "animation/chunk/chunk_saver.h"

class RestorableC;

class ModuleObjectC {
 public:
  ModuleObjectC() = default;
  ModuleObjectC(const ModuleObjectC&) = delete;
  ModuleObjectC& operator=(const ModuleObjectC&) = delete;

  virtual ModuleObjectC* create() = 0;
  virtual void release();
  virtual void set_alive(bool alive);
  virtual bool get_alive();

 protected:
  virtual ~ModuleObjectC() = default;

 private:
  bool alive_ = true;
};

// Implemented by an editing host to record changes. The library calls only
// take_snapshot and take_added_or_removed (positions 3 and 4, after the destructor and
// the host's own recording brackets), so an installed recorder sees one snapshot per
// changed object. The player never installs one.
class UndoRecorderC {
 public:
  virtual ~UndoRecorderC() = default;
  virtual void begin_record(const char* name) = 0;
  virtual void end_record() = 0;
  // Takes ownership of a snapshot made by make_snapshot just before a change.
  virtual void take_snapshot(RestorableC* snapshot) = 0;
  // Takes an object an edit removed (kind 1) or added (kind 2).
  virtual void take_added_or_removed(RestorableC* object, int kind) = 0;
};

inline constexpr int UNDO_REMOVED = 1;
inline constexpr int UNDO_ADDED = 2;

class RestorableC : public ModuleObjectC {
 public:
  RestorableC() = default;
  explicit RestorableC(RestorableC* origin) : origin_(origin) {}

  RestorableC* create() override = 0;
  virtual RestorableC* create(RestorableC* origin) = 0;
  virtual void copy(RestorableC* source) = 0;
  virtual void restore(RestorableC* source) = 0;
  virtual RestorableC* duplicate();
  virtual RestorableC* make_snapshot();
  virtual RestorableC* get_origin();
  virtual UndoRecorderC* begin_change(UndoRecorderC* undo);
  virtual void set_undo(UndoRecorderC* undo);
  virtual UndoRecorderC* get_undo();
  virtual u32 save(ChunkSaverC* saver) = 0;
  virtual u32 load(ChunkLoaderC* loader) = 0;

  // True for restore data made by make_snapshot (an origin was given at construction).
  bool is_restore_data() const { return origin_ != nullptr; }

 protected:
  ~RestorableC() override = default;

 private:
  RestorableC* origin_ = nullptr;
  UndoRecorderC* undo_ = nullptr;
  bool flag_ = true;  // set by every constructor, unused by the base operations
};

// Owning pointer for module objects inside one module: ends the object with release().
struct ReleaseDeleter {
  void operator()(ModuleObjectC* object) const {
    if (object != nullptr) {
      object->release();
    }
  }
};
template <typename T>
using ModulePtr = std::unique_ptr<T, ReleaseDeleter>;

// Runs the common edit pattern on a child: record it under the parent's recorder,
// change it, then put the child's previous recorder back.
template <typename Change>
void change_child(RestorableC* parent, RestorableC* child, Change&& change) {
  UndoRecorderC* previous = child->begin_change(parent->get_undo());
  change();
  child->set_undo(previous);
}
