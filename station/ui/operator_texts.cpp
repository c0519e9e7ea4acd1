// Filling and showing the station's boxes; see operator_texts.h.
#include "operator_texts.h"

#include "message_box.h"

std::string FillText(std::string_view text, std::initializer_list<std::string_view> values)
{
    std::string filled;
    const std::string_view* value = values.begin();
    std::size_t from = 0;
    for (std::size_t at = text.find("%s"); at != std::string_view::npos; at = text.find("%s", from)) {
        filled.append(text.substr(from, at - from));
        if (value != values.end()) filled.append(*value++);
        from = at + 2;
    }
    filled.append(text.substr(from));
    return filled;
}

namespace {

// Whether text is words filled in, each "%s" standing for any text (as a '*' of a shell
// pattern: the last "%s" passed is given back what the rest does not match).
bool Fills(std::string_view words, std::string_view text)
{
    std::size_t w = 0;
    std::size_t t = 0;
    std::size_t valueAt = std::string_view::npos; // where the words go on after the last "%s"
    std::size_t valueEnd = 0;                     // where in text that value ends so far
    while (t < text.size()) {
        if (words.substr(w, 2) == "%s") {
            w += 2;
            valueAt = w;
            valueEnd = t;
        } else if (w < words.size() && words[w] == text[t]) {
            ++w;
            ++t;
        } else if (valueAt != std::string_view::npos) {
            w = valueAt;
            t = ++valueEnd;
        } else {
            return false;
        }
    }
    while (words.substr(w, 2) == "%s") w += 2;
    return w == words.size();
}

} // namespace

bool IsBox(Box box, std::string_view title, std::string_view text)
{
    const OperatorText& entry = kOperatorTexts[static_cast<std::size_t>(box)];
    for (const BoxWords& words : {entry.english, entry.chinese})
        if (title == words.title && Fills(words.text, text)) return true;
    return false;
}

void ShowBox(const OperatorBox& box)
{
    MessagePopup(box.title, box.text);
}
