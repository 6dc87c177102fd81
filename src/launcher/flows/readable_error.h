#pragma once

#include <string>
#include <string_view>

namespace orvane::ui {

// A first sentence a player understands, for the common causes behind a failure's technical text: the server
// cannot be reached or does not answer, the folder cannot be written, the disk is full, a file is held by the
// running game. Empty when the text shows none of them (or already says what to do).
std::string explanationFor(std::string_view text);

// The text with each quoted web address shortened to its host (the whole address, with a download's query, is for
// the log), and its explanation in front when it has one.
std::string withExplanation(std::string_view text);

// The text with each quoted web address ("https://host:port/path?query") written as its host alone.
std::string withHostsOnly(std::string_view text);

} // namespace orvane::ui
