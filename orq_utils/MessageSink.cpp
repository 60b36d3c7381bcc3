/*
 * Routes every message meant for a person through one sink, which the program or a test installs,
 * and falls back to a sink that prints to stderr when none is installed. The fallback answers with
 * the box's default button, since nobody is asked. The helpers here also build message texts: a
 * system reason on the line below the text, and a list of entries cut down to fit one box.
 */
#include "orq_utils/MessageSink.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ORQ {
namespace {

class CStderrSink : public IMessageSink {
public:
    // The caption, when there is one, goes before the text on the same line.
    int Show(const std::string &text, const std::string &caption, unsigned style) override {
        if (caption.empty())
            std::fprintf(stderr, "%s\n", text.c_str());
        else
            std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return DefaultAnswer(style);
    }
};

CStderrSink g_stderrSink;
// Stays null until SetMessageSink installs a sink; until then, GetMessageSink hands out the stderr
// sink.
IMessageSink *g_sink = nullptr;

} // namespace

int DefaultAnswer(unsigned style) {
    const bool second = (style & MB_DEFBUTTON2) != 0;
    // For example, MB_YESNO|MB_DEFBUTTON2 gives IDNO; any other button set, MB_OK included, gives
    // IDOK.
    switch (style & MB_BUTTONMASK) {
    case MB_OKCANCEL:
        return second ? IDCANCEL : IDOK;
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return second ? IDNO : IDYES;
    default:
        return IDOK;
    }
}

IMessageSink *SetMessageSink(IMessageSink *sink) {
    IMessageSink *old = g_sink;
    g_sink = sink;
    return old;
}

IMessageSink *GetMessageSink() {
    return g_sink ? g_sink : &g_stderrSink;
}

int ShowMessage(const std::string &text, unsigned style, const std::string &caption) {
    return GetMessageSink()->Show(text, caption, style);
}

std::string WithReason(const std::string &text, const std::string &reason) {
    std::string out = text;
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    if (!reason.empty())
        out += reason + (reason.back() == '\n' ? "" : "\n");
    return out;
}

std::string SystemReason(int error) {
    return error == 0 ? std::string() : std::string(std::strerror(error));
}

std::string ListInMessage(const std::vector<std::string> &entries, size_t maxLines) {
    std::string out;
    size_t lines = 0, listed = 0;
    for (const std::string &entry : entries) {
        const bool ended = !entry.empty() && entry.back() == '\n';
        // Counts the line ends, plus one for an unended last line: "a\nb" takes 2 lines and "a\n"
        // takes 1.
        const size_t entryLines =
            size_t(std::count(entry.begin(), entry.end(), '\n')) + (ended ? 0 : 1);
        // The first entry is listed even when it alone runs past maxLines.
        if (listed > 0 && lines + entryLines > maxLines)
            break;
        out += entry;
        if (!ended)
            out += '\n';
        lines += entryLines;
        ++listed;
    }
    if (listed < entries.size())
        out += "and " + std::to_string(entries.size() - listed) + " more\n";
    return out;
}

} // namespace ORQ
