// A small importer for tests of file handles, the file list and the initialize pass.
// It records what the engine does to it in a shared journal.
#pragma once

#include <string>
#include <vector>

#include "animation/files/file_handle.h"
#include "animation/files/import_interface.h"
#include "animation/files/importable_base.h"
#include "animation/time/time_base.h"

// Must outlive the importers that point to it, since their destructor still writes here.
struct ImporterJournal {
  int released = 0;
  std::vector<std::string> events;
};

// Objects made by create() share the journal of the one that made them, so the events of all of
// them land in one list in the order they happen. A null journal records nothing.
class TestImporterC : public ImportableBaseC {
 public:
  TestImporterC(ImporterJournal* journal, std::string file_name, ClassIdentifierC id = {7, 1})
      : journal_(journal), file_name_(std::move(file_name)), id_(id) {}
  TestImporterC(RestorableC* origin, ImporterJournal* journal, ClassIdentifierC id)
      : ImportableBaseC(origin), journal_(journal), id_(id) {}

  TestImporterC* create() override { return new TestImporterC(journal_, "", id_); }
  TestImporterC* create(RestorableC* origin) override {
    return new TestImporterC(origin, journal_, id_);
  }
  // The source must be a TestImporterC, as the cast is unchecked. Only the file name is taken
  // over, not the references; restore() does the same but leaves no event.
  void copy(RestorableC* source) override {
    file_name_ = static_cast<TestImporterC*>(source)->file_name_;
    log("copy");
  }
  void restore(RestorableC* source) override {
    file_name_ = static_cast<TestImporterC*>(source)->file_name_;
  }
  u32 save(ChunkSaverC*) override { return CHUNK_OK; }
  u32 load(ChunkLoaderC*) override { return CHUNK_OK; }

  const char* get_filename() override { return file_name_.c_str(); }
  // Opens nothing and succeeds for any name; the name must not be null, as it is appended to a
  // string.
  bool load_file(const char* file_name, ImportInterfaceC*) override {
    log(std::string("load_file ") + file_name);
    file_name_ = file_name;
    return true;
  }
  bool host_query_2(void* a, void*, void*) override {
    log("host_query_2");
    return a != nullptr;
  }
  // The event holds name, reason and tick rate: "a.ase" with reason 2 at 4800 ticks per second
  // logs "a.ase initialize 2 4800". The time base must not be null.
  void initialize(std::uint32_t reason, DeviceListC*, TimeBaseC* time) override {
    log(file_name_ + " initialize " + std::to_string(reason) + " " +
        std::to_string(static_cast<int>(time->ticks_per_second)));
  }
  std::int32_t get_reference_file_count() override {
    return static_cast<std::int32_t>(references.size());
  }
  FileHandleC* get_reference_file(std::int32_t index) override {
    return index >= 0 && index < get_reference_file_count() ? references[index] : nullptr;
  }
  SuperClassIdC get_super_class_id() override { return SuperClassIdC(SUPERCLASS_IMPORTER); }
  ClassIdentifierC get_class_id() override { return id_; }
  const char* get_class_name() override { return "Test Importer"; }
  const char* get_info() override { return ""; }
  void eval_state(std::int32_t, DeviceListC*, TimeBaseC*) override {}
  std::int32_t get_duration(TimeBaseC*) override { return 0; }
  float get_start_label(TimeBaseC*) override { return 0; }
  float get_end_label(TimeBaseC*) override { return 0; }
  ClassIdentifierC get_default_effect() override { return {}; }

  // Public, so that a test can fill it directly; the destructor here does not release the handles.
  std::vector<FileHandleC*> references;

 protected:
  // Counts only objects whose get_origin() is null, which leaves out copies tied to an origin.
  // Being protected, it also keeps outside code from deleting a TestImporterC directly.
  ~TestImporterC() override {
    if (journal_ != nullptr && get_origin() == nullptr) {
      ++journal_->released;
    }
  }

 private:
  void log(std::string text) {
    if (journal_ != nullptr) {
      journal_->events.push_back(std::move(text));
    }
  }

  ImporterJournal* journal_;
  std::string file_name_;
  ClassIdentifierC id_;
};
