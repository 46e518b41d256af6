/*
 * Walks a document's bytes as nested chunks and reports them to a JSON sink. read_chunk_tree
 * checks the magic and starts TreeReaderC::read_level behind it; that bounds a chunk by its header
 * and passes the payload to read_contents, which lets read_fields decode the known leading fields
 * and then recurses into what is left. The Context handed down decides how the next level's ids
 * are understood. Positions are absolute indexes into the whole document. Output goes to the sink
 * as the walk proceeds, while problems and class counts gather in the ChunkTreeC, so begin and end
 * calls on the sink have to stay balanced.
 */
#include "tools/korv/chunk_tree.h"

#include <cstdio>
#include <cstring>

#include "engine/document/document_format.h"
#include "engine/document/file_record.h"
#include "platform/printable_text.h"

namespace {

// Three 32-bit words: id, version and size. The size counts the header too, so 12 is the smallest
// valid value and means an empty payload.
constexpr std::size_t kHeaderSize = 12;
// Deeper nesting is shown as data: a crafted document must not exhaust the stack.
constexpr int kMaxDepth = 64;
// Longest stretch of an undecoded payload that is printed; the "data" field beside it gives the
// full length.
constexpr std::size_t kHexPreview = 16;

// Where a chunk sits, since ids are looked up per parent. read_fields has tables for top, scene
// and layer; chunks in the remaining contexts come out as unknown and are judged by their shape.
enum class Context { top, scene, layer, effect, file, device, host, other };

// Unpadded, unlike class_half: 26 gives "0x1a" here and "0x0000001a" there.
std::string hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

// Class identifier halves as every other report writes them: eight digits.
std::string class_half(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

// A bounded read cursor over one payload. It keeps position_ <= end_, so end_ - position_ cannot
// wrap around; the constructor relies on the caller for begin <= end and for end lying inside
// bytes.
class BytesC {
 public:
  BytesC(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end)
      : bytes_(bytes), position_(begin), end_(end) {}

  bool u32(std::uint32_t& value) { return take(&value, 4); }
  bool i32(std::int32_t& value) { return take(&value, 4); }
  bool f32(float& value) { return take(&value, 4); }
  // The identifier is assigned only once both halves are read, but a failure on the second half
  // leaves the cursor four bytes further on.
  bool class_id(ClassIdentifierC& id) {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    if (!u32(first) || !u32(second)) {
      return false;
    }
    id = ClassIdentifierC(first, second);
    return true;
  }
  bool text(std::string& value) {
    std::uint16_t length = 0;
    // The length prefix is consumed before the text is checked. With a length of 5 and 3 bytes
    // left this fails, value keeps its old content and the cursor stays behind the prefix.
    if (!take(&length, 2) || end_ - position_ < length) {
      return false;
    }
    value.assign(reinterpret_cast<const char*>(bytes_.data() + position_), length);
    position_ += length;
    return true;
  }
  std::size_t position() const { return position_; }
  std::size_t end() const { return end_; }

 private:
  // Compares against the remaining bytes instead of adding to position_, so a large size cannot
  // overflow the test. On failure neither the output nor the cursor changes, which is why callers'
  // zero initial values survive. memcpy is used because fields may lie at unaligned addresses.
  bool take(void* out, std::size_t size) {
    if (end_ - position_ < size) {
      return false;
    }
    std::memcpy(out, bytes_.data() + position_, size);
    position_ += size;
    return true;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_;
  std::size_t end_;
};

class TreeReaderC {
 public:
  TreeReaderC(std::span<const std::uint8_t> bytes, ChunkTreeC& tree, JsonSinkC& out)
      : bytes_(bytes), tree_(tree), out_(out) {}

  // Reads the chunks of [begin, end) as items of the sink's open list, noting where
  // they stop making sense.
  void read_level(std::size_t begin, std::size_t end, Context context, int depth) {
    std::size_t position = begin;
    while (position < end) {
      // Has to come before the memcpy below, which reads a whole header.
      if (end - position < kHeaderSize) {
        // A single byte after the last top-level chunk counts as the end of the data.
        if (!(depth == 0 && end - position == 1)) {
          note(position, std::to_string(end - position) + " bytes too few for a chunk header");
        }
        return;
      }
      std::uint32_t header[3];
      std::memcpy(header, bytes_.data() + position, sizeof header);
      // The upper bound keeps a chunk inside its parent. The lower bound guarantees progress: a
      // size of 0 would leave position where it is and loop forever.
      if (header[2] < kHeaderSize || header[2] > end - position) {
        note(position, "chunk " + hex32(header[0]) + " claims " + std::to_string(header[2]) +
                           " bytes where " + std::to_string(end - position) + " remain");
        // Gives up on this level alone. The parent's size was already accepted, so the walk goes
        // on with the parent's next sibling.
        return;
      }
      out_.begin_object();
      out_.add("id", hex32(header[0]));
      out_.add("version", hex32(header[1]));
      out_.add("size", header[2]);
      out_.add("offset", static_cast<std::uint64_t>(position));
      read_contents(position + kHeaderSize, position + header[2], header[0], header[1],
                    context, depth);
      out_.end();
      position += header[2];
    }
  }

  // True when [begin, end) is exactly a sequence of chunk headers and their sizes. Only
  // this level is looked at, so guessing costs one pass over the headers.
  bool tiles(std::size_t begin, std::size_t end) const {
    std::size_t position = begin;
    while (position < end) {
      if (end - position < kHeaderSize) {
        return false;
      }
      std::uint32_t size = 0;
      // The size is the third header word, 8 bytes in.
      std::memcpy(&size, bytes_.data() + position + 8, 4);
      if (size < kHeaderSize || size > end - position) {
        return false;
      }
      position += size;
    }
    // An empty range never enters the loop and is therefore not a sequence of chunks.
    return position > begin;
  }

 private:
  void note(std::size_t offset, const std::string& text) {
    if (!text.empty()) {
      tree_.problems.push_back("at byte " + std::to_string(offset) + ": " + text);
    }
  }

  // Entries are keyed by identifier and kind together, so one identifier used by a device record
  // and an effect record gives two entries. Later records raise the count and leave the first name
  // in place.
  void count_class(const ClassIdentifierC& id, const std::string& name, const char* kind) {
    for (ClassReferenceC& entry : tree_.classes) {
      if (entry.id == id && entry.kind == kind) {
        ++entry.records;
        return;
      }
    }
    tree_.classes.push_back({id, name, kind, 1});
  }

  // Leading class identifier and name of file, device and effect records.
  bool read_class_head(BytesC& in, JsonValueC& fields, const char* kind) {
    ClassIdentifierC id;
    std::string name;
    if (!in.class_id(id) || !in.text(name)) {
      return false;
    }
    add_class_head(id, name, fields, kind);
    return true;
  }

  // Split from read_class_head because file records get their identifier and name from
  // read_file_record_head, and still have to be written and counted the same way.
  void add_class_head(const ClassIdentifierC& id, const std::string& name, JsonValueC& fields,
                      const char* kind) {
    JsonValueC halves = JsonValueC::array();
    halves.push(class_half(id.get_first()));
    halves.push(class_half(id.get_second()));
    fields.set("class", std::move(halves));
    fields.set("class_name", name);
    count_class(id, name, kind);
  }

  // The known leading fields of a record; returns where nested chunks may start, or
  // end when the record holds nothing more (or its fields are cut short).
  std::size_t read_fields(std::size_t begin, std::size_t end, std::uint32_t id,
                          std::uint32_t version, Context context, Context& inner,
                          JsonValueC& fields, bool& known) {
    BytesC in(bytes_, begin, end);
    known = true;
    bool ok = true;
    // Stays in force for records that set no context of their own, such as layer settings, so
    // chunks behind their fields are judged by shape.
    inner = Context::other;
    // Top-level chunks are decoded up to the current version, whereas scene and layer chunks need
    // an exact match; otherwise the record is treated as unknown.
    if (context == Context::top && version <= kDocumentChunkVersion) {
      switch (id) {
        case DOCUMENT_CHUNK_FILE: {
          FileRecordHeadC head;
          const FileRecordPartC stop = read_file_record_head(in, version, head);
          if (head.has_flags) {
            fields.set("flags", head.flags);
            fields.set("parent", head.parent);
          }
          // The folder question rests on the flags, so it is not asked when reading stopped at
          // them. A folder has a name but no class to count.
          if (stop != FileRecordPartC::flags && head.is_folder()) {
            fields.set("folder", head.name);
          } else if (stop == FileRecordPartC::complete) {
            add_class_head(head.importer_class, head.name, fields, "file");
          }
          ok = stop == FileRecordPartC::complete;
          inner = Context::file;
          break;
        }
        case DOCUMENT_CHUNK_SCENE:
          inner = Context::scene;
          break;
        case DOCUMENT_CHUNK_CREATOR:
        case DOCUMENT_CHUNK_MUSIC: {
          std::string text;
          ok = in.text(text);
          fields.set(id == DOCUMENT_CHUNK_MUSIC ? "music" : "creator", text);
          return fields_end(ok, begin, end, id);
        }
        case DOCUMENT_CHUNK_DEVICE:
          ok = read_class_head(in, fields, "device");
          inner = Context::device;
          break;
        case DOCUMENT_CHUNK_HOST_STATE:
          inner = Context::host;
          break;
        default:
          known = false;
      }
    } else if (context == Context::scene && version == kSceneChunkVersion) {
      switch (id) {
        case SCENE_CHUNK_SETTINGS: {
          std::string name;
          std::int32_t values[7] = {};
          ok = in.text(name);
          // The && skips the remaining reads after the first failure. The seven values take 28
          // bytes behind the name and are reported all together or not at all.
          for (std::int32_t& value : values) {
            ok = ok && in.i32(value);
          }
          if (ok) {
            fields.set("name", name);
            // The order must match the order of the values in the record, because the names are
            // paired with them by index.
            const char* names[7] = {"layout_width",     "layout_height", "length",
                                    "beats_per_minute", "beat_subdivision", "time_setting_a",
                                    "time_setting_b"};
            for (int i = 0; i < 7; ++i) {
              fields.set(names[i], values[i]);
            }
          }
          return fields_end(ok, begin, end, id);
        }
        case SCENE_CHUNK_OPTION: {
          std::int32_t option = 0;
          ok = in.i32(option);
          fields.set("option", option);
          return fields_end(ok, begin, end, id);
        }
        case SCENE_CHUNK_BACKGROUND: {
          JsonValueC colour = JsonValueC::array();
          // The failing channel is still pushed, as 0, before the loop ends: 8 bytes of payload
          // give two real channels and one 0, together with the note from fields_end.
          for (int i = 0; i < 4 && ok; ++i) {
            float channel = 0;
            ok = in.f32(channel);
            colour.push(channel);
          }
          fields.set("background", std::move(colour));
          return fields_end(ok, begin, end, id);
        }
        case SCENE_CHUNK_LAYER:
          inner = Context::layer;
          break;
        case SCENE_CHUNK_LABEL: {
          std::string name;
          std::int32_t time = 0;
          ok = in.text(name) && in.i32(time);
          fields.set("label", name);
          fields.set("time", time);
          return fields_end(ok, begin, end, id);
        }
        default:
          known = false;
      }
    } else if (context == Context::layer && version == kLayerChunkVersion) {
      switch (id) {
        case LAYER_CHUNK_SETTINGS: {
          std::string name;
          std::uint32_t flags = 0;
          ok = in.text(name) && in.u32(flags);
          fields.set("name", name);
          fields.set("flags", flags);
          // Leaves by break and not through fields_end, so bytes behind the flags are still walked
          // as chunks.
          break;
        }
        case LAYER_CHUNK_EFFECT:
          ok = read_class_head(in, fields, "effect");
          inner = Context::effect;
          break;
        default:
          known = false;
      }
    } else {
      known = false;
    }
    // For an unknown record nothing was consumed, so this is begin and the whole payload goes on
    // to the shape test.
    return ok ? in.position() : fields_end(ok, begin, end, id);
  }

  // Records that are only fields end here; fields cut short are noted.
  std::size_t fields_end(bool ok, std::size_t begin, std::size_t end, std::uint32_t id) {
    if (!ok) {
      // The offset is that of the payload: a chunk at byte 100 is noted at byte 112.
      note(begin, "the fields of chunk " + hex32(id) + " run past its end");
    }
    return end;
  }

  void read_contents(std::size_t begin, std::size_t end, std::uint32_t id, std::uint32_t version,
                     Context context, int depth) {
    JsonValueC fields = JsonValueC::object();
    Context inner = Context::other;
    bool known = false;
    const std::size_t rest =
        read_fields(begin, end, id, version, context, inner, fields, known);
    if (fields.size() > 0) {
      out_.add("fields", std::move(fields));
    }
    if (rest >= end) {
      return;
    }
    // The top level has depth 0, so levels 0 to 63 are walked and a payload below them is printed
    // as data.
    if (depth + 1 < kMaxDepth) {
      // Known containers are read as chunks; anything else only when its bytes (or all
      // but a leading u32) are exactly a sequence of chunks.
      if (known) {
        out_.begin_array("chunks");
        read_level(rest, end, inner, depth + 1);
        out_.end();
        return;
      }
      // The plain fit is tried first. When a u32 does lead, that first try takes the child's
      // version word for a size, which normally fails, and the second try starts at the child's
      // real header.
      for (std::size_t skip : {std::size_t{0}, std::size_t{4}}) {
        if (end - rest >= skip + kHeaderSize && tiles(rest + skip, end)) {
          if (skip > 0) {
            out_.add("prefix", hex_bytes(rest, rest + skip));
          }
          out_.begin_array("chunks");
          read_level(rest + skip, end, Context::other, depth + 1);
          out_.end();
          return;
        }
      }
    }
    out_.add("data", static_cast<std::uint64_t>(end - rest));
    out_.add("hex", hex_bytes(rest, std::min(end, rest + kHexPreview)));
  }

  std::string hex_bytes(std::size_t begin, std::size_t end) const {
    std::string text;
    char byte[4];
    for (std::size_t i = begin; i < end; ++i) {
      // The separator goes in front of each byte but the first, so 0a and ff become "0a ff". The
      // longest piece, a blank and two digits, fills byte[4] together with its terminator.
      std::snprintf(byte, sizeof byte, i == begin ? "%02x" : " %02x", bytes_[i]);
      text += byte;
    }
    return text;
  }

  std::span<const std::uint8_t> bytes_;
  ChunkTreeC& tree_;
  JsonSinkC& out_;
};

// Takes what it is given and keeps nothing: a walk for the classes and problems alone.
class DiscardSinkC : public JsonSinkC {
 public:
  void begin_object(std::string_view) override {}
  void begin_array(std::string_view) override {}
  void end() override {}
  void add(std::string_view, JsonValueC) override {}
};

}  // namespace

ChunkTreeC read_chunk_tree(std::span<const std::uint8_t> bytes, JsonSinkC& chunks) {
  ChunkTreeC tree;
  // The length is tested first so that memcmp stays inside the span.
  tree.magic_ok = bytes.size() >= kDocumentMagicLength &&
                  std::memcmp(bytes.data(), kDocumentMagic, kDocumentMagicLength) == 0;
  if (!tree.magic_ok) {
    // What it begins with instead, as bytes: it may be anything.
    tree.problems.push_back("the document does not begin with \"" + std::string(kDocumentMagic) + "\" (" +
                            (bytes.empty() ? std::string("it is empty")
                                           : "it begins with " + korv::hex_bytes(bytes.data(), bytes.size(), 16)) +
                            ")");
    return tree;
  }
  TreeReaderC reader(bytes, tree, chunks);
  reader.read_level(kDocumentMagicLength, bytes.size(), Context::top, 0);
  return tree;
}

ChunkTreeC read_chunk_tree(std::span<const std::uint8_t> bytes, bool with_chunks) {
  if (!with_chunks) {
    DiscardSinkC discard;
    return read_chunk_tree(bytes, discard);
  }
  JsonTreeC chunks;
  // read_level writes bare items, so the list has to be open before the walk and closed before
  // take.
  chunks.begin_array();
  ChunkTreeC tree = read_chunk_tree(bytes, chunks);
  chunks.end();
  tree.chunks = chunks.take();
  return tree;
}
