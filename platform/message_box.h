// Modal messages for the user ("Load Error", "Fatal Error", "Warning"...). Every box is
// also one line on stderr, so batch and headless runs keep the text and never block.
// Called by the document reader, the player and the tools; needs nothing else of ours.
#pragma once

namespace korv {

enum class MessageBoxIcon { none, information, warning, error };

// Shows text under caption. For now only the stderr line is written:
// "<caption>: <text>" with line breaks of the text folded into blanks.
void show_message_box(const char* text, const char* caption, MessageBoxIcon icon);

}  // namespace korv
