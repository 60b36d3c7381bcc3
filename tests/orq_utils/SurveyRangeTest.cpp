#include "orq_utils/SurveyRange.h"

#include <gtest/gtest.h>

#include <string>

// A field that checks every key lets a text stand while more typing at its end can still make a
// number of the one reader's grammar; anything else is refused at once.
TEST(SurveyRange, ATextThatCanStillBecomeANumberWaits) {
    const struct {
        const char *text;
        bool begins;
    } rows[] = {
        {"", true},     {" ", true},   {"-", true},    {"+", true},     {".", true},
        {"-.", true},   {"12", true},  {"1.5", true},  {"1e", true},    {"1E-", true},
        {".5e+", true}, {"1e3", true}, {"e", false},   {".e", false},   {"1e3.", false},
        {"1-", false},  {"1 ", false}, {"abc", false}, {"1e3e", false}, {"--1", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string("\"") + row.text + "\"");
        EXPECT_EQ(row.begins, ORQ::BeginsSurveyNumber(row.text));
    }
}
