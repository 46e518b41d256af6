/*
 * Turns a sequence of begin, add and end calls into nested JSON, either as a value in memory or as
 * text sent to a FILE in large pieces. JsonTreeC stacks the unfinished containers and moves each
 * into its parent when it closes. JsonStreamC keeps only the state of the open containers and
 * appends text to pending_. Where the layout depends on items still to come, it lends the array to
 * a JsonTreeC and writes the result through write_body like any finished value.
 */
#include "tools/korv/json_stream.h"

#include "animation/text/json_writer.h"

namespace {

// Written out once this much has gathered.
constexpr std::size_t kFlushBytes = 1 << 20;

void indent(std::string& out, int spaces) { out.append(static_cast<std::size_t>(spaces), ' '); }

}  // namespace

// The new container waits on the stack with its key and joins its parent only in end(), since
// values are held by value and later additions would miss a copy.
void JsonTreeC::begin(std::string_view key, JsonValueC value) {
  open_.push_back({std::string(key), std::move(value)});
}

void JsonTreeC::begin_object(std::string_view key) { begin(key, JsonValueC::object()); }

void JsonTreeC::begin_array(std::string_view key) { begin(key, JsonValueC::array()); }

void JsonTreeC::end() {
  if (open_.empty()) {
    return;
  }
  OpenS closed = std::move(open_.back());
  // Popped before add() runs, because add() files into open_.back(), which must by then be the
  // parent.
  open_.pop_back();
  if (open_.empty()) {
    result_ = std::move(closed.value);
    has_result_ = true;
  } else {
    add(closed.key, std::move(closed.value));
  }
}

void JsonTreeC::add(std::string_view key, JsonValueC value) {
  if (open_.empty()) {
    result_ = std::move(value);
    has_result_ = true;
    return;
  }
  JsonValueC& parent = open_.back().value;
  if (parent.kind() == JsonValueC::Kind::object) {
    parent.set(std::string(key), std::move(value));
  } else {
    parent.push(std::move(value));
  }
}

// The root is pushed without writing its brace: write_prefix writes that with the first member, so
// an empty root can still close as "{}".
JsonStreamC::JsonStreamC(std::FILE* out, Form form) : out_(out), form_(form) {
  OpenS root;
  root.is_object = true;
  open_.push_back(std::move(root));
}

// out must still be open here unless finish() was called earlier.
JsonStreamC::~JsonStreamC() { finish(); }

// Opening brackets and commas are written late, in front of the item that needs them. In JSON the
// root's first member "a" gives a brace, a line break, two blanks and "a": while the second starts
// with a comma. The outline indents one level less, so root members start at column 0.
void JsonStreamC::write_prefix(std::string_view key) {
  OpenS& parent = open_.back();
  if (form_ == Form::json) {
    pending_ += parent.count == 0 ? (parent.is_object ? "{\n" : "[\n") : ",\n";
    indent(pending_, (parent.depth + 1) * 2);
    if (parent.is_object) {
      pending_ += json_string(key);
      pending_ += ": ";
    }
  } else {
    if (parent.count == 0 && parent.after_key) {
      pending_ += '\n';
    }
    if (parent.is_object) {
      if (!(parent.list_item && parent.count == 0)) {
        indent(pending_, parent.depth * 2);
      }
      pending_ += key;
      pending_ += ':';
    } else {
      indent(pending_, parent.depth * 2);
      pending_ += "- ";
    }
  }
  ++parent.count;
}

// The outline branches must match JsonValueC::write_outline case by case, or streamed and gathered
// reports would differ.
void JsonStreamC::write_body(const JsonValueC& value, int depth, bool in_object) {
  if (form_ == Form::json) {
    value.write_json(pending_, depth);
    return;
  }
  const bool filled = value.is_container() && !value.items_.empty();
  if (in_object) {
    if (filled && !(value.kind_ == JsonValueC::Kind::array && JsonValueC::is_flat_list(value.items_))) {
      pending_ += '\n';
      value.write_outline(pending_, depth, false);
    } else {
      pending_ += ' ';
      if (value.is_container()) {
        value.write_json(pending_, 0);
      } else {
        value.write_scalar(pending_, false);
      }
      pending_ += '\n';
    }
    return;
  }
  if (filled && value.kind_ == JsonValueC::Kind::object) {
    value.write_outline(pending_, depth, true);
  } else if (value.is_container()) {
    value.write_json(pending_, 0);
    pending_ += '\n';
  } else {
    value.write_scalar(pending_, false);
    pending_ += '\n';
  }
}

void JsonStreamC::begin(std::string_view key, bool is_object) {
  if (open_.empty()) {
    return;
  }
  OpenS& parent = open_.back();
  // While an array is gathered, nested containers open in its tree and open_ does not grow, so
  // end() must offer each closing to the tree first.
  if (parent.gathered) {
    if (is_object) {
      parent.gathered->begin_object(key);
    } else {
      parent.gathered->begin_array(key);
    }
    return;
  }
  // A container as an item rules out the one-line form, so the array can be streamed from here on.
  parent.undecided = false;
  const bool parent_is_object = parent.is_object;
  const int depth = parent.depth + 1;
  write_prefix(key);
  OpenS opened;
  opened.is_object = is_object;
  opened.depth = depth;
  if (form_ == Form::outline) {
    opened.after_key = parent_is_object;
    opened.list_item = !parent_is_object && is_object;
  }
  if (!is_object) {
    if (form_ == Form::outline && !parent_is_object) {
      // A list inside a list: the outline writes it as JSON on one item's line.
      opened.gathered = std::make_unique<JsonTreeC>();
      opened.gathered->begin_array();
    } else {
      opened.undecided = true;
    }
  }
  // push_back may move the elements of open_, so parent must not be used after this.
  open_.push_back(std::move(opened));
}

void JsonStreamC::begin_object(std::string_view key) { begin(key, true); }

void JsonStreamC::begin_array(std::string_view key) { begin(key, false); }

void JsonStreamC::add(std::string_view key, JsonValueC value) {
  if (open_.empty()) {
    return;
  }
  OpenS& parent = open_.back();
  if (parent.gathered) {
    parent.gathered->add(key, std::move(value));
    return;
  }
  // The first item decides. If it is plain, the whole array is held in memory until it closes,
  // however long it grows.
  if (parent.undecided) {
    parent.undecided = false;
    if (!value.is_container()) {
      // Perhaps a short list of plain values, written on one line: decided at its end.
      parent.gathered = std::make_unique<JsonTreeC>();
      parent.gathered->begin_array();
      parent.gathered->add(std::move(value));
      return;
    }
  }
  write_prefix(key);
  write_body(value, parent.depth + 1, parent.is_object);
  if (pending_.size() >= kFlushBytes) {
    flush();
  }
}

void JsonStreamC::end() {
  if (open_.empty()) {
    return;
  }
  OpenS& closing = open_.back();
  if (closing.gathered) {
    closing.gathered->end();
    // Not done means that a container nested in the gathered array was closed. For [1, [2]] the
    // first end() closes [2] and returns here; the second completes the array.
    if (!closing.gathered->done()) {
      return;
    }
    const JsonValueC value = closing.gathered->take();
    const int depth = closing.depth;
    open_.pop_back();
    // Runs after the pop so that open_.back() is the parent, whose kind selects the "key:" or "- "
    // form.
    write_body(value, depth, open_.empty() || open_.back().is_object);
  } else {
    const OpenS closed = std::move(closing);
    open_.pop_back();
    if (form_ == Form::json) {
      // With no items the opening bracket was never written, so both go out now.
      if (closed.count == 0) {
        pending_ += closed.is_object ? "{}" : "[]";
      } else {
        pending_ += '\n';
        indent(pending_, closed.depth * 2);
        pending_ += closed.is_object ? '}' : ']';
      }
    } else if (closed.count == 0 && !open_.empty()) {
      pending_ += closed.after_key ? (closed.is_object ? " {}\n" : " []\n")
                                   : (closed.is_object ? "{}\n" : "[]\n");
    }
  }
  if (pending_.size() >= kFlushBytes) {
    flush();
  }
}

// Safe to repeat: the destructor's call does nothing once finished_ is set.
void JsonStreamC::finish() {
  if (finished_) {
    return;
  }
  while (!open_.empty()) {
    end();
  }
  if (form_ == Form::json) {
    pending_ += '\n';
  }
  flush();
  finished_ = true;
}

void JsonStreamC::flush() {
  if (!pending_.empty()) {
    std::fwrite(pending_.data(), 1, pending_.size(), out_);
    pending_.clear();
  }
}
