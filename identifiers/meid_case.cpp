// See meid_case.h.
#include "meid_case.h"

#include <cctype>
#include <cstddef>

// Normalises the letter case of MEID texts and lists their mixed-case spellings. MeidCaseForms
// starts from the UpperMeid copy and lower-cases subsets of its leading letters.
std::string UpperMeid(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

void UpperMeidInPlace(char* text)
{
    if (text == nullptr) return;
    for (; *text != '\0'; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

std::vector<std::string> MeidCaseForms(std::string_view meid)
{
    const std::string upper = UpperMeid(meid);
    std::vector<std::size_t> letters;
    for (std::size_t i = 0; i < upper.size() && i < 8; ++i)
        if (std::isalpha(static_cast<unsigned char>(upper[i]))) letters.push_back(i);
    std::vector<std::string> forms;
    forms.reserve(std::size_t{1} << letters.size());
    // Each bit of mask stands for one entry of letters and lower-cases it when set, so mask 0 puts
    // the upper-case form first; a0000000300003E has one such letter and gives masks 0 and 1.
    for (std::size_t mask = 0; mask < (std::size_t{1} << letters.size()); ++mask) {
        std::string form = upper;
        for (std::size_t bit = 0; bit < letters.size(); ++bit)
            if ((mask >> bit) & 1U)
                form[letters[bit]] = static_cast<char>(std::tolower(static_cast<unsigned char>(form[letters[bit]])));
        forms.push_back(std::move(form));
    }
    return forms;
}
