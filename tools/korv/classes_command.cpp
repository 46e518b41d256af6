// korv classes: every class the loaded modules and the host offer, with the gizmos and
// parameters of one freshly made object of each, so the listing is what the classes
// really are. docs/reference.md is this command's --markdown output.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "animation/effects/effect_base.h"
#include "animation/gizmos/gizmo_base.h"
#include "animation/object/module_object.h"
#include "animation/params/int_param.h"
#include "animation/params/param_types.h"
#include "animation/params/parameter_base.h"
#include "animation/text/json_writer.h"
#include "engine/document/document.h"
#include "engine/registry/class_registry.h"
#include "tools/korv/command.h"
#include "tools/korv/document_json.h"
#include "tools/korv/toolbox.h"

namespace {

// run_classes refuses the two together; with neither, the text outline is printed.
constexpr OptionSpecC kOptions[] = {
    {"json", nullptr, "print JSON instead of the text outline"},
    {"markdown", nullptr, "print the reference page (docs/reference.md)"},
};

// Defaults that leave a new effect looking broken, said beside the class. The values
// stay the class's own; these tell what to set instead.
const std::map<std::string, std::string>& first_use_notes() {
  // Built on the first call and kept until the program ends, so references and iterators into it
  // stay valid. The keys are compared with the untrimmed class name, so a class whose stored name
  // ends in a blank needs that blank in its key.
  static const std::map<std::string, std::string> notes = {
      {"WZR Player",
       "Left at its defaults it draws a 320 x 200 wireframe in the layout's corner at 10 "
       "frames a second (Transform Position (0, 0), Attributes Size 320 x 200, Mode 0 "
       "\"VA Wireframe (colored)\", FPS 10). Position is the centre of what it draws, so only "
       "a quarter of it is in the layout. To fill a 640 x 480 layout set Transform Position "
       "[320, 240], Attributes Size [640, 480], a Mode such as \"VA Material\" and FPS 30."},
  };
  return notes;
}

// Returns string literals, so the result needs no owner. A super class without a case here is
// listed as "other".
const char* family_name(std::uint32_t super_class) {
  switch (super_class) {
    case SUPERCLASS_EFFECT: return "effect";
    case SUPERCLASS_IMPORTER: return "importer";
    case SUPERCLASS_IMAGE_IMPORTER: return "image importer";
    case SUPERCLASS_GRAPHICS_DEVICE: return "device";
    case SUPERCLASS_VIEWPORT: return "viewport";
    case SUPERCLASS_GUI_DRAW: return "gui draw";
    case SUPERCLASS_RENDER_BUFFER: return "render buffer";
    default: return "other";
  }
}

// How the short form (korv build) writes a value of the type.
std::string short_form_pattern(ParameterBaseC* parameter) {
  switch (parameter->get_type()) {
    case PARAM_TYPE_INT: {
      // Labels belong to IntParamC. A parameter that reports the int type but is another C++ class
      // gives a null cast and gets the plain wording.
      auto* integer = dynamic_cast<IntParamC*>(parameter);
      return integer != nullptr && integer->get_label_count() > 0 ? "a whole number or a label's name"
                                                                  : "a whole number";
    }
    case PARAM_TYPE_FLOAT: return "a number";
    case PARAM_TYPE_VECTOR2: return "[x, y]";
    case PARAM_TYPE_VECTOR3: return "[x, y, z]";
    case PARAM_TYPE_COLOR: return "[r, g, b] or [r, g, b, a]";
    case PARAM_TYPE_TEXT: return "a string";
    case PARAM_TYPE_FILE: return "a file's name, or null";
    default: return "not settable";
  }
}

// A value written as the short form writes it: one line of JSON, a labelled int by
// its label's name.
std::string short_form_text(ParameterBaseC* parameter, const JsonValueC& value) {
  // Both tests are needed: labels come from IntParamC, and only an integer value can be compared
  // with them.
  if (auto* integer = dynamic_cast<IntParamC*>(parameter); integer != nullptr && value.kind() == JsonValueC::Kind::integer) {
    const std::string number = value.to_json();
    for (std::int32_t i = 0; i < integer->get_label_count(); ++i) {
      // to_json ends its text with a newline, so the label's value gets one too: "3\n" matches
      // "3\n". The first matching label wins, and a value without a label falls through to its
      // plain number.
      if (std::to_string(integer->get_label_value(i)) + "\n" == number) {
        return json_string(integer->get_label_name(i));
      }
    }
  }
  std::string text = value.to_json();
  std::string flat;
  bool blank = false;
  for (char c : text) {
    if (c == '\n' || c == ' ') {
      blank = true;
      continue;
    }
    // A run of blanks and newlines is held back until the next character shows whether it matters.
    // It becomes one blank, or nothing at the start, after '[' or before ']'. So "[\n  1,\n
    // 2\n]\n" becomes "[1, 2]", and the final newline is never written.
    if (blank && !flat.empty() && flat.back() != '[' && c != ']') {
      flat += ' ';
    }
    blank = false;
    flat += c;
  }
  return flat;
}

// Builds the record that markdown later reads by key, so a key renamed here has to be renamed
// there as well; a key that is not found there just gives an empty cell.
JsonValueC parameter_entry(ParameterBaseC* parameter, const FileIndexC& files) {
  JsonValueC json = JsonValueC::object();
  json.set("name", parameter->get_name());
  json.set("type", parameter_type_name(parameter->get_type()));
  const JsonValueC value = parameter_value(parameter, 0, files);
  json.set("default", value);
  json.set("default_written", short_form_text(parameter, value));
  const std::int32_t type = parameter->get_type();
  const ParamTypeInfo* info = find_param_type(type);
  // A type without an entry, or with no channels, counts as one channel, so its limits come out as
  // plain numbers.
  const int channels = info != nullptr && info->channels > 0 ? info->channels : 1;
  // Room for four channels, which is the most that the loop below may index.
  float min[4] = {};
  float max[4] = {};
  // Text and file parameters are ruled out before get_min_max is asked. When there is no range,
  // both keys stay absent and the page shows an empty Range cell.
  if (type != PARAM_TYPE_TEXT && type != PARAM_TYPE_FILE && parameter->get_min_max(min, max)) {
    JsonValueC low = JsonValueC::array();
    JsonValueC high = JsonValueC::array();
    for (int i = 0; i < channels; ++i) {
      low.push(min[i]);
      high.push(max[i]);
    }
    // One channel gives a bare number and several give an array, so a two-channel parameter has a
    // minimum such as [0, 0]. The arrays are moved from here and must not be used afterwards.
    json.set("min", channels == 1 ? JsonValueC(min[0]) : std::move(low));
    json.set("max", channels == 1 ? JsonValueC(max[0]) : std::move(high));
  }
  // An increment is written just for types that have channels, so for others the key is absent.
  if (info != nullptr && info->channels > 0) {
    json.set("increment", parameter->get_increment());
  }
  add_labels_json(json, parameter);
  json.set("animatable", (parameter->get_flags() & PARAM_FLAG_ANIMATABLE) != 0);
  json.set("short_form", short_form_pattern(parameter));
  return json;
}

JsonValueC gizmos_of(EffectBaseC* effect, const FileIndexC& files) {
  JsonValueC gizmos = JsonValueC::array();
  for (std::int32_t i = 0; i < effect->get_gizmo_count(); ++i) {
    GizmoBaseC* gizmo = effect->get_gizmo(i);
    // Empty slots are skipped, so an entry's place in the array can be lower than the gizmo's own
    // index. Parameters below are handled the same way.
    if (gizmo == nullptr) {
      continue;
    }
    JsonValueC entry = JsonValueC::object();
    entry.set("name", gizmo->get_name());
    JsonValueC parameters = JsonValueC::array();
    for (std::int32_t j = 0; j < gizmo->get_parameter_count(); ++j) {
      if (ParameterBaseC* parameter = gizmo->get_parameter(j)) {
        parameters.push(parameter_entry(parameter, files));
      }
    }
    entry.set("params", std::move(parameters));
    gizmos.push(std::move(entry));
  }
  return gizmos;
}

// Building a std::string from a null pointer is undefined, so names, descriptions and extensions
// pass through here first. The result points at the caller's text and lives no longer than that.
const char* text_or_empty(const char* text) { return text != nullptr ? text : ""; }

// Some classes store their name with a blank at the end ("WZR 3D Scene ").
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  // Text of blanks alone has no first position and gives an empty string. For "WZR 3D Scene "
  // first is 0 and last is 11, so 12 characters are kept. Blanks inside the name stay.
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Describes one class and makes one object of it. The index must have a description, since desc is
// used without a test; run_classes skips the empty ones beforehand.
JsonValueC class_entry(ClassRegistryC& registry, std::uint32_t index, const FileIndexC& files) {
  PluginClass::ClassDescC* desc = registry.get_classdesc_at(index);
  JsonValueC json = JsonValueC::object();
  const ClassIdentifierC id = desc->get_class_id();
  json.set("class", class_id_half_text(id.get_first()) + ":" + class_id_half_text(id.get_second()));
  json.set("family", family_name(desc->get_super_class_id().get_id()));
  json.set("module", text_or_empty(registry.get_module_name(index)));
  json.set("name", text_or_empty(desc->get_class_name()));
  json.set("description", text_or_empty(desc->get_class_desc()));
  JsonValueC extensions = JsonValueC::array();
  for (std::int32_t i = 0; i < desc->get_extension_count(); ++i) {
    extensions.push(text_or_empty(desc->get_extension(i)));
  }
  json.set("extensions", std::move(extensions));
  // Looks the name up exactly as the class stores it, without trimming.
  if (const auto note = first_use_notes().find(text_or_empty(desc->get_class_name())); note != first_use_notes().end()) {
    json.set("note", note->second);
  }
  ModulePtr<ModuleObjectC> object(registry.create_instance(id));
  // The cast gives null for an object that is not an effect, and also when there is no object. In
  // both cases "gizmos" is left out, which markdown takes as the sign to write no parameter
  // tables.
  if (auto* effect = dynamic_cast<EffectBaseC*>(object.get())) {
    json.set("gizmos", gizmos_of(effect, files));
  }
  return json;
}

// A bare '|' would end the table cell and a newline would end the row, so "a|b" becomes "a\|b" and
// line breaks become blanks.
std::string cell(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '|') {
      out += "\\|";
    } else if (c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// Empty text stays empty, because a pair of backticks with nothing between them would show up as
// such on the page.
std::string code(const std::string& text) { return text.empty() ? std::string() : "`" + cell(text) + "`"; }

// Puts a value's JSON on one line for a table cell. A null pointer gives empty text, so callers
// can pass the result of member directly without testing for the key.
std::string flat_json(const JsonValueC* value) {
  if (value == nullptr) {
    return {};
  }
  std::string text = value->to_json();
  std::string flat;
  for (char c : text) {
    // Newlines are dropped and not replaced: the indentation behind them provides the blank
    // between items. "[\n  0,\n  1\n]\n" first loses its newlines, then the doubled blanks, and
    // ends as "[0, 1]".
    if (c == '\n') {
      continue;
    }
    if (c == ' ' && (flat.empty() || flat.back() == '[' || flat.back() == ' ')) {
      continue;
    }
    flat += c;
  }
  while (!flat.empty() && flat.back() == ' ') {
    flat.pop_back();
  }
  std::string tidy;
  // The first pass cannot know that a ']' follows a blank it keeps, so blanks in front of closing
  // brackets are taken out here.
  for (std::size_t i = 0; i < flat.size(); ++i) {
    if (flat[i] == ' ' && i + 1 < flat.size() && flat[i + 1] == ']') {
      continue;
    }
    tidy += flat[i];
  }
  return tidy;
}

// A missing key and a value of another kind both give empty text, so optional entries such as
// "note" can be tested with empty().
std::string text_of(const JsonValueC& object, const char* key) {
  const JsonValueC* value = object.member(key);
  if (value == nullptr || value->kind() != JsonValueC::Kind::string) {
    return {};
  }
  return value->text();
}

// Expects the array of class_entry objects and keeps its order, first for the summary table and
// then for one section per class. Values are fetched by key, so the page depends on the names set
// in class_entry, gizmos_of and parameter_entry.
std::string markdown(const JsonValueC& classes) {
  std::string out =
      "# Class reference\n\n"
      "Every class korv and the player load (the host's own and those of wzr.so, img.so,\n"
      "jp2.so, png2.so and the plugins folder), made by `korv classes --markdown` from one\n"
      "new object of each class: the defaults are what a class sets when the short form\n"
      "leaves a value out. Regenerate it with `korv classes --markdown > docs/reference.md`\n"
      "after changing a class; a test fails while it differs. How values are written is in\n"
      "[authoring.md](authoring.md#layers-and-effects).\n\n"
      "| Class | Family | Module | Identifier |\n|---|---|---|---|\n";
  for (std::size_t i = 0; i < classes.size(); ++i) {
    const JsonValueC& entry = classes.item(i);
    // Names and modules are escaped because they stand in a table here; the headings further down
    // use the trimmed name as it is.
    out += "| " + cell(trimmed(text_of(entry, "name"))) + " | " + text_of(entry, "family") + " | " +
           cell(text_of(entry, "module")) + " | `" + text_of(entry, "class") + "` |\n";
  }
  for (std::size_t i = 0; i < classes.size(); ++i) {
    const JsonValueC& entry = classes.item(i);
    out += "\n## " + trimmed(text_of(entry, "name")) + "\n\n";
    out += text_of(entry, "family") + " from " + text_of(entry, "module") + ", `" + text_of(entry, "class") + "`";
    if (const std::string description = text_of(entry, "description"); !description.empty()) {
      out += ": " + description;
    }
    out += "\n";
    if (const JsonValueC* extensions = entry.member("extensions"); extensions != nullptr && extensions->size() > 0) {
      out += "\nExtensions: ";
      for (std::size_t j = 0; j < extensions->size(); ++j) {
        out += (j > 0 ? ", " : "") + code(extensions->item(j).text());
      }
      out += "\n";
    }
    if (const std::string note = text_of(entry, "note"); !note.empty()) {
      out += "\n**Note:** " + note + "\n";
    }
    const JsonValueC* gizmos = entry.member("gizmos");
    // A class that is no effect ends after its heading, description, extensions and note.
    if (gizmos == nullptr) {
      continue;
    }
    for (std::size_t g = 0; g < gizmos->size(); ++g) {
      const JsonValueC& gizmo = gizmos->item(g);
      out += "\n### " + trimmed(text_of(entry, "name")) + ": " + text_of(gizmo, "name") + "\n\n";
      const JsonValueC* parameters = gizmo.member("params");
      // A table with a header and no rows is avoided by saying so in words.
      if (parameters == nullptr || parameters->size() == 0) {
        out += "No parameters.\n";
        continue;
      }
      out += "| Parameter | Type | Default | Range | Increment | Labels | Animatable | Written |\n"
             "|---|---|---|---|---|---|---|---|\n";
      for (std::size_t p = 0; p < parameters->size(); ++p) {
        const JsonValueC& parameter = parameters->item(p);
        std::string range;
        // parameter_entry sets "min" and "max" together, so testing one of them is enough. Two
        // channels running from 0 to 1 read "[0, 0] to [1, 1]".
        if (parameter.member("min") != nullptr) {
          range = code(flat_json(parameter.member("min")) + " to " + flat_json(parameter.member("max")));
        }
        std::string labels;
        if (const JsonValueC* list = parameter.member("labels")) {
          for (std::size_t l = 0; l < list->size(); ++l) {
            // Each label is its value followed by its name in code style, for example 0 `Off`, 1
            // `On`.
            labels += (l > 0 ? ", " : "") + flat_json(list->item(l).member("value")) + " " +
                      code(text_of(list->item(l), "name"));
          }
        }
        const JsonValueC* animatable = parameter.member("animatable");
        // The cells must keep the order and number of the eight headings above, and an empty cell
        // still needs its separators.
        out += "| " + cell(text_of(parameter, "name")) + " | " + text_of(parameter, "type") + " | " +
               code(text_of(parameter, "default_written")) + " | " + range + " | " +
               flat_json(parameter.member("increment")) + " | " + labels + " | " +
               (animatable != nullptr && flat_json(animatable) == "true" ? "yes" : "no") + " | " +
               cell(text_of(parameter, "short_form")) + " |\n";
      }
    }
  }
  return out;
}

int run_classes(const CommandArgumentsC& arguments) {
  if (arguments.positional().size() > 1) {
    return korv_usage_error("classes", "expects at most one class name");
  }
  // Refused before the toolbox is built, so a wrong call ends without that work.
  if (arguments.has("json") && arguments.has("markdown")) {
    return korv_usage_error("classes", "--json and --markdown cannot be combined");
  }
  // Declared first and so destroyed last: registry is a reference obtained from it and is used
  // until the listing is done.
  ToolboxC toolbox;
  // File parameters of a new object name no file; the index only has to exist.
  DocumentC document;
  const FileIndexC files(document.get_file_list());
  ClassRegistryC& registry = toolbox.registry();
  JsonValueC classes = JsonValueC::array();
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < registry.get_class_count(); ++i) {
    const auto index = static_cast<std::uint32_t>(i);
    PluginClass::ClassDescC* desc = registry.get_classdesc_at(index);
    if (desc == nullptr) {
      continue;
    }
    const std::string name = text_or_empty(desc->get_class_name());
    // Names are gathered for classes that do not match as well, because the failure message below
    // lists them all.
    names.push_back(name);
    // Accepts the stored name or its trimmed form, so "WZR 3D Scene" finds a class stored with a
    // blank at the end. Classes sharing a name are all listed, and an object is made just for
    // those that match.
    if (arguments.positional().empty() || arguments.positional()[0] == name ||
        arguments.positional()[0] == trimmed(name)) {
      classes.push(class_entry(registry, index, files));
    }
  }
  for (const std::string& warning : toolbox.warnings()) {
    // Warnings go to stderr so that redirected output holds the listing alone. They are printed
    // before the name check, so they are seen even when the command then fails.
    std::fprintf(stderr, "korv classes: %s\n", warning.c_str());
  }
  // An empty listing is an error only when a name was asked for. The quotes around the names make
  // a blank at the end visible.
  if (!arguments.positional().empty() && classes.size() == 0) {
    std::string list;
    for (const std::string& name : names) {
      list += (list.empty() ? "" : ", ") + ("\"" + name + "\"");
    }
    return korv_fail("classes", "no class \"" + arguments.positional()[0] + "\" (there are: " + list + ")");
  }
  std::string text;
  if (arguments.has("markdown")) {
    // The page is made from the bare array, while the other two forms wrap it in an object under
    // "classes". That wrapping moves the array away, so classes cannot be used after this choice.
    text = markdown(classes);
  } else {
    JsonValueC json = JsonValueC::object();
    json.set("classes", std::move(classes));
    text = arguments.has("json") ? json.to_json() : json.to_outline();
  }
  // Written by length and not as a format string, so percent signs in names and descriptions come
  // out unchanged.
  std::fwrite(text.data(), 1, text.size(), stdout);
  return KORV_EXIT_OK;
}

}  // namespace

// A const object at namespace scope has internal linkage in C++ unless declared otherwise; extern
// lets other files refer to this one. run_classes and kOptions are local to this file and are
// reached through it.
extern const KorvCommandC korv_command_classes = {
    "classes",
    "list every loaded class with its gizmos, parameters and defaults",
    "korv classes [NAME] [--json | --markdown]",
    "Makes one object of each class the modules beside korv and the host offer (or of the\n"
    "class named NAME) and prints its identifier, family, module, description, extensions\n"
    "and, for effects, every gizmo's parameters: type, default, range, increment, labels,\n"
    "whether it can be animated and how the short form writes it. --markdown prints\n"
    "docs/reference.md.",
    kOptions,
    run_classes,
};
