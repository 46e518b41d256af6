// korv dump: a document as text or JSON, as the player would load it, or as its bare
// chunk tree.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/registry/class_registry.h"
#include "tools/korv/chunk_tree.h"
#include "tools/korv/command.h"
#include "tools/korv/document_file.h"
#include "tools/korv/document_json.h"
#include "tools/korv/json_stream.h"
#include "tools/korv/outside_classes.h"
#include "tools/korv/toolbox.h"

namespace {

// A nullptr in the second place marks a switch without a value, which run_dump reads with has();
// an option that takes a value puts its placeholder there.
constexpr OptionSpecC kOptions[] = {
    {"json", nullptr, "print JSON instead of the text outline"},
    {"raw", nullptr, "print the bare chunk tree (ids, versions, sizes); needs no classes"},
};

JsonValueC strings_json(const std::vector<std::string>& texts) {
  JsonValueC json = JsonValueC::array();
  for (const std::string& text : texts) {
    json.push(text);
  }
  return json;
}

// Which module a class comes from: the registry's answer, or for a class that is not
// registered the outside module known to provide it.
JsonValueC classes_json(const std::vector<ClassReferenceC>& classes, ClassRegistryC& registry) {
  JsonValueC json = JsonValueC::array();
  for (const ClassReferenceC& reference : classes) {
    JsonValueC entry = JsonValueC::object();
    entry.set("class", class_id_json(reference.id));
    entry.set("class_name", reference.name);
    entry.set("kind", reference.kind);
    entry.set("records", reference.records);
    // Stays null unless the registry names a module, and that alone decides "registered" below.
    const char* module = nullptr;
    // The index i links the two registry calls: the class description at i belongs to the module
    // name at i. Empty slots are skipped and the first description with the same identifier ends
    // the search.
    for (std::int32_t i = 0; i < registry.get_class_count(); ++i) {
      PluginClass::ClassDescC* desc = registry.get_classdesc_at(static_cast<std::uint32_t>(i));
      if (desc != nullptr && desc->get_class_id() == reference.id) {
        module = registry.get_module_name(static_cast<std::uint32_t>(i));
        break;
      }
    }
    entry.set("registered", module != nullptr);
    if (module != nullptr) {
      entry.set("module", module);
    } else if (const OutsideClassC* outside = find_outside_class(reference.id)) {
      // The table holds the bare module name, so ".so" is added here. A class that neither the
      // registry nor the table knows gets no "module" key at all.
      entry.set("module", std::string(outside->module) + ".so");
    }
    json.push(std::move(entry));
  }
  return json;
}

// The members of a small object, streamed one after the other.
void add_members(JsonSinkC& out, const JsonValueC& object) {
  for (std::size_t i = 0; i < object.size(); ++i) {
    out.add(object.key(i), object.item(i));
  }
}

int dump_raw(const std::string& path, const std::vector<std::uint8_t>& bytes, bool as_json) {
  // The problems and classes come before the chunks: found by a first walk that keeps
  // nothing, then the chunks are written as a second walk reads them.
  const ChunkTreeC tree = read_chunk_tree(bytes, false);
  JsonValueC head = JsonValueC::object();
  head.set("document", path);
  head.set("size", static_cast<std::uint64_t>(bytes.size()));
  head.set("magic", tree.magic_ok);
  head.set("problems", strings_json(tree.problems));
  JsonValueC classes = JsonValueC::array();
  for (const ClassReferenceC& reference : tree.classes) {
    JsonValueC entry = JsonValueC::object();
    entry.set("class", class_id_json(reference.id));
    entry.set("class_name", reference.name);
    entry.set("kind", reference.kind);
    entry.set("records", reference.records);
    classes.push(std::move(entry));
  }
  head.set("classes", std::move(classes));
  JsonStreamC out(stdout, as_json ? JsonStreamC::Form::json : JsonStreamC::Form::outline);
  add_members(out, head);
  out.begin_array("chunks");
  read_chunk_tree(bytes, out);
  out.end();
  out.finish();
  if (!tree.problems.empty()) {
    return korv_fail("dump", path + ": " + tree.problems.front());
  }
  return KORV_EXIT_OK;
}

int run_dump(const CommandArgumentsC& arguments) {
  if (arguments.positional().size() != 1) {
    return korv_usage_error("dump", "expects one document");
  }
  const std::string& path = arguments.positional()[0];
  const bool as_json = arguments.has("json");
  std::vector<ClassReferenceC> classes;
  {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!read_document_bytes(path, bytes, error)) {
      return korv_fail("dump", error);
    }
    if (arguments.has("raw")) {
      return dump_raw(path, bytes, as_json);
    }
    // Only the class list is kept: the bytes are not held beside the loaded document.
    classes = read_chunk_tree(bytes, false).classes;
  }

  ToolboxC toolbox;
  DocumentC document;
  const DocumentLoadReportC report = toolbox.load_document(document, path);
  JsonValueC head = JsonValueC::object();
  head.set("document", path);
  head.set("result", report.result);
  head.set("errors", strings_json(report.errors));
  head.set("messages", strings_json(toolbox.messages()));
  JsonValueC modules = JsonValueC::array();
  for (const NamedModuleC& module : toolbox.named_modules()) {
    JsonValueC entry = JsonValueC::object();
    entry.set("name", module.name + ".so");
    entry.set("loaded", module.loaded);
    modules.push(std::move(entry));
  }
  head.set("modules", std::move(modules));
  head.set("classes", classes_json(classes, toolbox.registry()));
  // Written as it is read: a document of any size needs no more than itself in memory.
  JsonStreamC out(stdout, as_json ? JsonStreamC::Form::json : JsonStreamC::Form::outline);
  add_members(out, head);
  write_document_json(out, document);
  out.finish();

  for (const std::string& warning : toolbox.warnings()) {
    std::fprintf(stderr, "korv dump: %s\n", warning.c_str());
  }
  if (report.result != CHUNK_OK) {
    return korv_fail("dump", toolbox.load_failure_line(path, report));
  }
  return KORV_EXIT_OK;
}

}  // namespace

// A const at namespace scope is private to its file by default; extern gives this one external
// linkage, while run_dump stays hidden in the unnamed namespace and is reached through the pointer
// here.
extern const KorvCommandC korv_command_dump = {
    "dump",
    "print a whole document: files, devices, music, scene, layers, effects, parameters, keys",
    "korv dump DOC [--json] [--raw]",
    "Loads DOC with the plug-in modules beside korv (wzr, img, jp2, png2 and the plugins\n"
    "folder) and prints what was read, with the loader's result and error texts, even when\n"
    "the load fails (the exit code is then 1). --raw reads no objects: it prints the chunk\n"
    "tree of any document. The forms are described in docs/korv.md.",
    kOptions,
    run_dump,
};
