/*
 * Checks that a FixedClassDescC gives back through its getters what a ClassDescription record
 * holds, and that its indexed lists stay within bounds. Both tests build their record with
 * description(), whose flag decides whether the extension and device lists are set. The create
 * callback leaves its trace in the file-wide counter, so a test that looks at the counter resets
 * it first.
 */
#include <gtest/gtest.h>

#include <string>

#include "animation/plugin/fixed_class_desc.h"

namespace {

const ClassIdentifierC kClassId{0x12, 0x34};
const ClassIdentifierC kDeviceA{0, 1};
const ClassIdentifierC kDeviceB{0, 2};
constexpr const char* kExtensions[] = {"abc", "de"};
const ClassIdentifierC* const kDevices[] = {&kDeviceA, &kDeviceB};

// Counts runs of the create callback. That lambda captures nothing and returns null, so this
// counter is the only proof that it ran.
int created = 0;

PluginClass::ClassDescription description(bool with_lists) {
  PluginClass::ClassDescription d{
      .create = []() -> ModuleObjectC* {
        ++created;
        return nullptr;
      },
      .class_type = 7,
      .class_id = &kClassId,
      .super_class = SUPERCLASS_IMPORTER,
      .class_name = "Name",
      .class_desc = "Description",
      .author_text = "Author",
      .copyright_text = "Copyright",
      .web_address = "Web",
      .help_locator = "Help",
  };
  // Without this step both list fields keep their defaults, which have to read as empty lists with
  // a count of 0.
  if (with_lists) {
    d.extensions = kExtensions;
    d.needed_devices = kDevices;
  }
  return d;
}

TEST(FixedClassDesc, AnswersFromItsRecord) {
  PluginClass::FixedClassDescC desc(description(true));
  created = 0;
  EXPECT_EQ(desc.create(), nullptr);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(desc.get_class_type(), 7);
  EXPECT_EQ(desc.get_class_id(), kClassId);
  EXPECT_EQ(desc.get_super_class_id(), SuperClassIdC(SUPERCLASS_IMPORTER));
  EXPECT_EQ(std::string(desc.get_class_name()) + desc.get_class_desc() + desc.get_author_text() +
                desc.get_copyright_text() + desc.get_web_address() + desc.get_help_locator(),
            "NameDescriptionAuthorCopyrightWebHelp");
}

TEST(FixedClassDesc, ListsAnswerOnlyInsideThemselves) {
  struct Case {
    bool with_lists;
    std::int32_t index;
    const char* extension;
    ClassIdentifierC device;
  };
  const Case cases[] = {
      {true, 0, "abc", kDeviceA}, {true, 1, "de", kDeviceB},  {true, 2, nullptr, {0, 0}},
      {true, -1, nullptr, {0, 0}}, {false, 0, nullptr, {0, 0}},
  };
  for (const Case& c : cases) {
    PluginClass::FixedClassDescC desc(description(c.with_lists));
    EXPECT_EQ(desc.get_extension_count(), c.with_lists ? 2 : 0);
    EXPECT_EQ(desc.get_needed_device_count(), c.with_lists ? 2 : 0);
    const char* extension = desc.get_extension(c.index);
    EXPECT_EQ(extension == nullptr ? std::string("(null)") : std::string(extension),
              c.extension == nullptr ? std::string("(null)") : std::string(c.extension))
        << c.index;
    // A bad index gives a null extension but never a null device pointer: callers may dereference
    // the result at once and find {0, 0}.
    ASSERT_NE(desc.get_needed_device(c.index), nullptr);
    EXPECT_EQ(*desc.get_needed_device(c.index), c.device) << c.index;
  }
}

}  // namespace
