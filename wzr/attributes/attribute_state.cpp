#include "wzr/attributes/attribute_state.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/debug_log.h"
#include "platform/interaction.h"
#include "platform/message_box.h"

namespace {

// The question on the terminal: y/n, and Y/N (capital) to answer so from now on.
bool ask_on_terminal(ReloadReply& reply) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::optional<std::string> line = korv::ask_on_terminal(
        "Custom attributes setup: You are about to reload scene.\n"
        "Do you want to reload also custom attributes tracks from WZR file ?\n"
        "[Y]es / [n]o, or \"yes always\" / \"no always\" (do not ask next time): ");
    if (!line) {
      return false;
    }
    std::string word;
    for (const char c : *line) {
      if (c != ' ' && c != '\t' && c != '\r') {
        word.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
      }
    }
    if (word.empty() || word == "y" || word == "yes") {
      reply = {true, false};
      return true;
    }
    if (word == "n" || word == "no") {
      reply = {false, false};
      return true;
    }
    if (word == "yesalways") {
      reply = {true, true};
      return true;
    }
    if (word == "noalways") {
      reply = {false, true};
      return true;
    }
  }
  return false;
}

// The same question in a box on the display, for a person at the player's window.
bool ask_on_display(ReloadReply& reply) {
  const std::optional<int> chosen = korv::ask_on_display(
      "You are about to reload scene.\n"
      "Do you want to reload also custom attributes tracks from WZR file ?",
      "Custom attributes setup", {"Yes", "No", "Yes, always", "No, always"});
  if (!chosen) {
    return false;
  }
  reply = {*chosen == 0 || *chosen == 2, *chosen >= 2};
  return true;
}

}  // namespace

ReloadSetting reload_setting_named(const char* word) {
  const std::string_view choice = word != nullptr ? word : "";
  if (choice == "replace") {
    return ReloadSetting::replace;
  }
  if (choice == "keep") {
    return ReloadSetting::keep;
  }
  if (choice == "ask") {
    return ReloadSetting::ask;
  }
  return ReloadSetting::none;
}

bool AttributeStateC::person_at_display() const {
  return interaction_ != HostInteraction::batch && korv::person_at_display();
}

void AttributeStateC::warn_before_block() {
  if (player_time_.player_initialized()) {
    return;
  }
  ++warnings_;
  korv::debug_logf("Warning: %s\n", kAttributeWarningText);
  // A person at the display sees it in a box too; batch and headless runs only log it.
  if (person_at_display()) {
    korv::show_message_box(kAttributeWarningText, "Warning", korv::MessageBoxIcon::warning);
    korv::ask_on_display(kAttributeWarningText, "Warning", {"OK"});
  }
}

bool AttributeStateC::reload_replaces_attributes() {
  if (reload_answer_ != ReloadAnswer::ask) {
    return reload_answer_ == ReloadAnswer::yes;
  }
  if (setting_ == ReloadSetting::replace) {
    return true;
  }
  if (setting_ == ReloadSetting::keep) {
    return false;
  }
  // The terminal is asked only when that was asked for: a program that merely runs at
  // a terminal (a test, a script) must never wait for an answer.
  ReloadReply reply{false, false};
  bool answered = false;
  if (question_ != nullptr) {
    answered = question_(reply);
  } else if (setting_ == ReloadSetting::ask) {
    answered = ask_on_terminal(reply);
  } else if (person_at_display()) {
    answered = ask_on_display(reply);
  }
  if (!answered) {
    korv::debug_log("Custom attributes: nobody to ask about the reload; the scene's own are kept\n");
    return false;
  }
  if (reply.remember) {
    reload_answer_ = reply.yes ? ReloadAnswer::yes : ReloadAnswer::no;
  }
  return reply.yes;
}
