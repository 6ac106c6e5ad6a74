// The one path every user-visible text takes: English source text in, the user's text out.
//
// Texts are keyed by their English wording, exactly as the program shows them in English. Until a
// catalogue is installed, localized() returns the English text unchanged.
// Threads: every function may be called from any thread; installing a catalogue is atomic and
// callers that are mid-lookup keep the catalogue they started with.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lv {

// The text to show for `englishText` in the user's language (the English text when there is no
// translation).
std::string localized(std::string_view englishText);

// English text → translated text. A translation may keep "%@" placeholders for formatText().
using LocalizationCatalogue = std::unordered_map<std::string, std::string>;

// Replaces the catalogue in use; null removes it (English again). Install it at start-up: helpers
// that build their texts once (the file-size units) keep the texts they found first.
void installLocalizationCatalogue(std::shared_ptr<const LocalizationCatalogue> catalogue);

// Fills a localised template: each "%@" takes the next argument in turn (none left: ""), "%%"
// is a percent sign, any other text is kept. For texts such as "<Index:%@>" and "%@ → %@".
std::string formatText(std::string_view format, std::initializer_list<std::string_view> arguments);

}  // namespace lv
