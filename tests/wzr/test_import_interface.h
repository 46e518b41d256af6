// An import interface for tests: hands out one file handle per distinct path it is
// asked for (none for paths ending in ".missing") and records every request, and every
// reason an importer gave for not loading.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "animation/files/file_handle.h"
#include "animation/files/import_interface.h"
#include "animation/object/module_object.h"

class TestImportInterfaceC : public ImportInterfaceC {
 public:
  struct Request {
    std::string path;
    std::uint32_t super_class;
    ClassIdentifierC class_id;
  };

  FileHandleC* request_file(const char* path, const SuperClassIdC& super_filter,
                            const ClassIdentifierC& class_filter) override {
    requests.push_back({path, super_filter.get_id(), class_filter});
    const std::string text(path);
    if (text.size() >= 8 && text.compare(text.size() - 8, 8, ".missing") == 0) {
      return nullptr;
    }
    ModulePtr<FileHandleC>& handle = handles[text];
    if (handle == nullptr) {
      handle.reset(FileHandleC::create_new(nullptr, 0));
      handle->set_name(path);
      handle->set_file_index(static_cast<std::int32_t>(handles.size()) - 1);
    }
    return handle.get();
  }
  void importer_created(ImportableBaseC*, std::int32_t) override {}
  void load_failed(ImportableBaseC*, const char* reason) override { failures.emplace_back(reason); }

  std::vector<Request> requests;
  std::vector<std::string> failures;
  std::map<std::string, ModulePtr<FileHandleC>> handles;
};
