#pragma once
// Prompts the main toolkit file does not have: a passphrase (never echoed, never recorded) and
// a choice from a list. With a pop-up responder installed (tests) both go to it as a prompt.

#include <string>
#include <vector>

namespace ui {

// PROMPT_OK with the passphrase typed, else PROMPT_CANCELLED and an empty answer.
int SecretPopup(const std::string& title, const std::string& message, std::string* answer);
// PROMPT_OK with one of `items`, else PROMPT_CANCELLED.
int ListChoicePopup(const std::string& title, const std::string& message,
                    const std::vector<std::string>& items, std::string* chosen);

}  // namespace ui
