/*
 * Checks typed number text against a strict decimal grammar before converting it, then holds the
 * value to the survey range. Digits and Sign advance a shared index passed by reference.
 * ReadSurveyNumber requires the whole trimmed text to be one number, and BeginsSurveyNumber
 * accepts any prefix that further typing could complete. Because the grammar is checked first,
 * strtod_l never sees hex, "inf", "nan" or trailing text.
 */
#include "orq_utils/SurveyRange.h"

#include "orq_utils/CLocale.h"

#include <cctype>
#include <cstdlib>

namespace ORQ {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Skips the digits from i; true when there was at least one.
bool Digits(const std::string &text, size_t &i) {
    const size_t start = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    return i > start;
}

// Skips an optional sign at i.
void Sign(const std::string &text, size_t &i) {
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
}

} // namespace

ETypedNumber ReadSurveyNumber(const std::string &text, double &value) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    const std::string number = text.substr(begin, end - begin);
    size_t i = 0;
    Sign(number, i);
    bool mantissa = Digits(number, i);
    if (i < number.size() && number[i] == '.') {
        ++i;
        // This is true when there are digits on either side of the point, so "5." and ".5" pass
        // but "." alone does not.
        mantissa = Digits(number, i) || mantissa;
    }
    if (!mantissa)
        return TYPED_NOT_A_NUMBER;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        Sign(number, i);
        if (!Digits(number, i))
            return TYPED_NOT_A_NUMBER;
    }
    // Any character left over is refused, as in "1.5x" or "1 2".
    if (i != number.size())
        return TYPED_NOT_A_NUMBER;
    // The grammar check means strtod_l reads the whole text. An overflowing "1e400" reads as
    // infinity and is then refused as out of range.
    const double read = strtod_l(number.c_str(), nullptr, CLocale());
    if (!InSurveyRange(read))
        return TYPED_OUT_OF_RANGE;
    value = read;
    return TYPED_NUMBER;
}

bool BeginsSurveyNumber(const std::string &text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    Sign(text, i);
    bool mantissa = Digits(text, i);
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa = Digits(text, i) || mantissa;
    }
    // Ending here means typing can still complete the text: "", "-", "." and "-12." all return
    // true.
    if (i == text.size())
        return true;
    if (!mantissa || (text[i] != 'e' && text[i] != 'E'))
        return false;
    ++i;
    Sign(text, i);
    // Exponent digits are optional in a prefix, because "1e" and "1e-" can still be finished.
    Digits(text, i);
    return i == text.size();
}

} // namespace ORQ
