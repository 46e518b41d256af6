/*
 * Supplies defaults that let an importer leave out the editing hooks and references to other
 * files, and compares two importers by class and file name.
 */
#include "animation/files/importable_base.h"

#include <cstring>

bool ImportableBaseC::load_file(const char*, ImportInterfaceC*) { return false; }

bool ImportableBaseC::host_query_1(void*) { return false; }

bool ImportableBaseC::host_query_2(void*, void*, void*) { return true; }

bool ImportableBaseC::host_query_3() { return false; }

void ImportableBaseC::host_notify(void*, void*, void*, void*) {}

std::int32_t ImportableBaseC::get_reference_file_count() { return 0; }

FileHandleC* ImportableBaseC::get_reference_file(std::int32_t) { return nullptr; }

bool ImportableBaseC::is_same_file(ImportableBaseC* other) {
  if (other == nullptr || other->get_class_id() != get_class_id()) {
    return false;
  }
  // A null name counts as empty, so two importers of one class that both have no name compare as
  // the same file.
  const char* mine = get_filename();
  const char* theirs = other->get_filename();
  return std::strcmp(mine != nullptr ? mine : "", theirs != nullptr ? theirs : "") == 0;
}
