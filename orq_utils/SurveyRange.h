#pragma once

#include "orq_utils/OrqExport.h"

#include <cmath>
#include <string>

namespace ORQ {

// The magnitude no position, length, offset, step or spacing of a survey reaches, in the value's
// own unit (metres or feet): 100,000 km. Projected coordinates on Earth stay below it (UTM
// northings reach 10,000 km), and below it a millimetre stays exact in a double through every
// transform. Numbers a person types and the positions of a project file are held to it.
constexpr double kSurveyLimit = 1.0e8;

// The refusal of a number beyond the range, and of a text that is no number at all.
constexpr const char *kSurveyRangeMessage =
    "Numbers must lie between -100000000 and 100000000.\nThe value was not changed.";
constexpr const char *kNotANumberMessage =
    "Invalid character encountered.\nNumerical value expected.\nResetting value.";

// True when v is finite and |v| <= kSurveyLimit.
inline bool InSurveyRange(double v) {
    return std::isfinite(v) && std::fabs(v) <= kSurveyLimit;
}

// What a typed (or stored) number text is.
enum ETypedNumber : int {
    TYPED_NUMBER = 0,       // a decimal number within the survey range
    TYPED_NOT_A_NUMBER = 1, // empty, a sign alone, a word, "nan", "inf", trailing text
    TYPED_OUT_OF_RANGE = 2, // a decimal number beyond kSurveyLimit
};

// Reads a decimal number in the C locale: blanks around it, an optional sign, digits with at
// most one '.', an optional exponent; nothing else. The value is written only for
// TYPED_NUMBER. This is the one reader of every number a person types into the program.
ORQ_UTILS_API ETypedNumber ReadSurveyNumber(const std::string &text, double &value);

// Whether text is, or more typing at its end can still make, a number ReadSurveyNumber takes:
// a text of blanks, a sign, a point, or a number's start up to an exponent's 'e' and its sign.
// A field that checks every key lets such a text stand until it is left.
ORQ_UTILS_API bool BeginsSurveyNumber(const std::string &text);

} // namespace ORQ
