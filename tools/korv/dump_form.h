// korv build's dump form: exactly what `korv dump --json` prints. Every object is made
// again from its stored bytes (base64), then what the text says differently (names,
// flags, segments, parameter values and keys) is applied on top, so an unedited dump
// builds the dumped document's bytes again.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/korv/document_assembly.h"

namespace project_build {

// Whether the project text is of the dump form (it names the default device and lists
// the devices).
bool is_dump_form(const Json& project);

// The document's bytes; throws ProjectErrorC at the first mistake.
std::vector<std::uint8_t> build_dump_form(DocumentAssemblyC& assembly, const Json& project);

}  // namespace project_build
