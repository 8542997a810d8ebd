#pragma once
// One way to write numbers, durations and quoted strings, for the windows, the report, the
// export and the command-line tool alike. The data file keeps its own number layout: its bytes
// never change.

#include <string>
#include <string_view>
#include <vector>

// `decimals` places after a full stop, whatever the locale; never "-0.0" (a value that rounds to
// zero has no sign); "-" for a value that is not a number.
std::string fixedText(double value, int decimals);
// "2d 3h 4min 5s", "1h 5min 30s", "4min", "0min 0s": a span of time, whole seconds.
std::string durationText(double seconds);
// Text that may come from an older Latin-1 language file or identifier, as UTF-8.
std::string asUtf8(std::string_view text);
// A JSON string: quoted, quotes, backslashes and control characters escaped, valid UTF-8.
std::string jsonString(std::string_view text);
// A language text with its first "%1" replaced by a value.
std::string filled(std::string text, const std::string& value);
// The pieces of a language text's list ("Logger|From|To") between each `at`; one piece when none.
std::vector<std::string> splitText(const std::string& text, char at);
