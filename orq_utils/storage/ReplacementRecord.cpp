/*
 * Names, writes and reads the intent records of group replacements. The path helpers turn any file
 * leaf into its line's name, so all of a line's files share one record path and one lock path.
 * FormatReplacementRecord and ParseReplacementRecord are inverses: the parser accepts only text
 * the formatter could write, and it checks every target and temporary name the same way.
 * RenamesOfLine and CheckReplacementTargets then cut a parsed record down to what one line may
 * carry out.
 */
#include "orq_utils/storage/ReplacementRecord.h"

#include "orq_utils/FileSystemName.h"
#include "orq_utils/PathName.h"

#include <set>

namespace ORQ {

namespace {

// The first line picks the layout: the first header has no "line" entries, and the second puts
// every rename inside a line's part.
const char kFirstLine[] = "kvd group replacement 1";
const char kFirstLineOfLines[] = "kvd group replacement 2";
const char kLine[] = "line";
const char kRename[] = "rename";
const char kEnd[] = "end";
// The number of [0-9a-z] characters that follow ".tmp" in a temporary's name.
const size_t kTempSuffixLength = 8;

bool IsTempLetter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

// The lines of text, each ended by "\n"; false when the last one has no line end.
bool SplitLines(const std::string &text, std::vector<std::string> &lines) {
    // Appends to lines without clearing it. For "a\nb\n" it adds "a" and "b" and returns true. For
    // "a\nb" it adds "a" and returns false. For empty text it adds nothing and returns true.
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return false;
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return true;
}

// A record's name: "." and its line's name, then this; a line's lock the same with its own.
const char kRecordSuffix[] = ".kvd-intent";
const size_t kRecordSuffixLength = sizeof kRecordSuffix - 1;
const char kLockSuffix[] = ".kvd-lock";
const size_t kLockSuffixLength = sizeof kLockSuffix - 1;

// Whether leaf is "." followed by a line's name and suffix.
bool IsLineNameWith(const std::string &leaf, const char *suffix, size_t length) {
    // The size test needs at least one character between the dot and the suffix. ".x.kvd-intent"
    // (13 bytes, more than 1+11) passes; ".kvd-intent" fails.
    return leaf.size() > 1 + length && leaf[0] == '.' &&
           leaf.compare(leaf.size() - length, length, suffix) == 0;
}

std::string LowerAscii(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

} // namespace

std::string ReplacementRecordPath(const std::string &path) {
    return JoinPath(FolderOf(path), "." + ReplacementLineOf(LeafOf(path)) + kRecordSuffix);
}

bool IsReplacementRecordName(const std::string &leaf) {
    return IsLineNameWith(leaf, kRecordSuffix, kRecordSuffixLength);
}

std::string ReplacementRecordLine(const std::string &recordLeaf) {
    // Expects a leaf that IsReplacementRecordName accepts. For ".line01.kvd-intent" it drops the
    // dot and the 11-byte suffix, giving "line01".
    return recordLeaf.substr(1, recordLeaf.size() - 1 - kRecordSuffixLength);
}

std::string ReplacementLockPath(const std::string &path) {
    return JoinPath(FolderOf(path), "." + ReplacementLineOf(LeafOf(path)) + kLockSuffix);
}

bool IsReplacementLockName(const std::string &leaf) {
    return IsLineNameWith(leaf, kLockSuffix, kLockSuffixLength);
}

std::string ReplacementLineOf(const std::string &leaf) {
    // Record and lock names are tested first, so their own leaves map to the line they name and
    // not to their stem.
    if (IsReplacementRecordName(leaf))
        return ReplacementRecordLine(leaf);
    if (IsReplacementLockName(leaf))
        return leaf.substr(1, leaf.size() - 1 - kLockSuffixLength);
    return LowerAscii(StemOf(leaf));
}

bool IsReplacementTarget(const std::string &name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    // The set is built with an explicit length of 5 so that it includes the NUL byte, which a
    // plain literal would end at.
    return name.find_first_of(std::string("/\t\r\n\0", 5)) == std::string::npos;
}

bool IsTemporaryName(const std::string &name, std::string *target) {
    // "." + target + ".tmp" + 8 letters: the shortest is ".x.tmp" and 8.
    const size_t tail = 4 + kTempSuffixLength;
    // The tail is 12 bytes, so the shortest name, ".x.tmp" plus 8 letters, is 14 bytes.
    if (name.size() < 2 + tail || name[0] != '.')
        return false;
    const size_t tmp = name.size() - tail;
    if (name.compare(tmp, 4, ".tmp") != 0)
        return false;
    for (size_t i = tmp + 4; i < name.size(); ++i)
        if (!IsTempLetter(name[i]))
            return false;
    // For ".LINE01.dt1.tmpab12cd34" (23 bytes), tmp is 11 and inner is "LINE01.dt1".
    const std::string inner = name.substr(1, tmp - 1);
    if (!IsReplacementTarget(inner))
        return false;
    if (target)
        *target = inner;
    return true;
}

bool IsTemporaryName(const std::string &name, const std::string &target) {
    std::string inner;
    return IsTemporaryName(name, &inner) && inner == target;
}

std::string FormatReplacementRecord(const SReplacementRecord &record) {
    if (record.renames.empty() || record.renames.size() > kMaxReplacementRecordRenames)
        return std::string();
    const bool ofLines = !record.renames.front().line.empty();
    std::string text = std::string(ofLines ? kFirstLineOfLines : kFirstLine) + "\n";
    std::set<std::string> lines;
    for (size_t i = 0; i < record.renames.size(); ++i) {
        const auto &r = record.renames[i];
        if (!IsReplacementTarget(r.target) || !IsTemporaryName(r.temporary, r.target) ||
            r.line.empty() == ofLines)
            return std::string();
        // A "line" entry is written each time the line changes from the previous rename. The set
        // rejects a line that comes back: a,a,b gives two parts, while a,b,a returns empty.
        if (ofLines && (i == 0 || r.line != record.renames[i - 1].line)) {
            // Each line's part once, all its renames together.
            if (!IsReplacementTarget(r.line) || !lines.insert(r.line).second)
                return std::string();
            text += std::string(kLine) + "\t" + r.line + "\n";
        }
        text += std::string(kRename) + "\t" + r.temporary + "\t" + r.target + "\n";
    }
    text += std::string(kEnd) + "\n";
    // The size is checked after the text is built, so an oversize record comes out empty rather
    // than as text the parser would refuse.
    return text.size() <= kMaxReplacementRecordBytes ? text : std::string();
}

bool ParseReplacementRecord(const std::string &text, SReplacementRecord &record, std::string &why) {
    record.renames.clear();
    // Every failure clears renames, so the caller never sees a partly read record.
    auto fail = [&](const std::string &reason) {
        record.renames.clear();
        why = reason;
        return false;
    };
    if (text.size() > kMaxReplacementRecordBytes)
        return fail("it is far too large to be one");
    std::vector<std::string> lines;
    if (!SplitLines(text, lines))
        return fail("it ends part-way through a line");
    const bool ofLines = !lines.empty() && lines.front() == kFirstLineOfLines;
    if (lines.empty() || (lines.front() != kFirstLine && !ofLines))
        return fail("it does not begin as a replacement record");
    // At least three lines are needed: the header, one entry and "end".
    if (lines.size() < 3 || lines.back() != kEnd)
        return fail("it does not end as a replacement record");

    std::set<std::string> targets, temporaries, parts;
    std::string part; // the line whose part the renames are in
    bool partEmpty = false;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string &line = lines[i];
        const std::string at = "line " + std::to_string(i + 1);
        const size_t tab1 = line.find('\t');
        // Under the first header a "line" entry is not recognised here; it falls through and fails
        // as "not a rename".
        if (ofLines && tab1 != std::string::npos && line.compare(0, tab1, kLine) == 0) {
            if (partEmpty)
                return fail("the part of the line " + part + " renames nothing");
            part = line.substr(tab1 + 1);
            if (!IsReplacementTarget(part))
                return fail(at + " names no line");
            if (!parts.insert(part).second)
                return fail("it has two parts of the line " + part);
            partEmpty = true;
            continue;
        }
        // tab2 is npos when there is no tab, which ends the test before the compare. A third tab
        // stays inside the target and is rejected by IsReplacementTarget.
        const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos || line.compare(0, tab1, kRename) != 0)
            return fail(at + " is not a rename");
        if (ofLines && part.empty())
            return fail(at + " renames a file of no line");
        SReplacementRecord::SRename r;
        r.temporary = line.substr(tab1 + 1, tab2 - tab1 - 1);
        r.target = line.substr(tab2 + 1);
        r.line = part;
        if (!IsReplacementTarget(r.target))
            return fail(at + " names no file of its folder");
        if (!IsTemporaryName(r.temporary, r.target))
            return fail(at + " renames a file that is not a temporary file of its target");
        // Targets and temporaries must be unique across the whole record, not just within one
        // part.
        if (!targets.insert(r.target).second || !temporaries.insert(r.temporary).second)
            return fail("it names " + r.target + " twice");
        // The count is checked before the push, so a record holds at most
        // kMaxReplacementRecordRenames renames.
        if (record.renames.size() >= kMaxReplacementRecordRenames)
            return fail("it names too many files");
        record.renames.push_back(r);
        partEmpty = false;
    }
    if (partEmpty)
        return fail("the part of the line " + part + " renames nothing");
    why.clear();
    return true;
}

SReplacementRecord RenamesOfLine(const SReplacementRecord &record, const std::string &line) {
    SReplacementRecord own;
    for (const auto &r : record.renames)
        if (r.line.empty() || r.line == line)
            own.renames.push_back(r);
    return own;
}

bool CheckReplacementTargets(const SReplacementRecord &record, const std::string &stem,
                             const std::vector<std::string> &extensions, std::string &why) {
    std::string own;
    std::set<std::string> keys;
    for (const std::string &extension : extensions) {
        if (extension.empty())
            continue;
        // For stem "LINE01" with {"dt1","hd"}, own reads "LINE01.dt1 and LINE01.hd"; empty
        // extensions are skipped.
        own += (own.empty() ? "" : " and ") + stem + "." + extension;
        keys.insert(FileNameKey(stem + "." + extension));
    }
    std::set<std::string> named;
    for (const auto &r : record.renames) {
        // Comparison is by FileNameKey, so spellings that share a key count as one file, both when
        // matching a line file and when catching a repeat.
        const std::string key = FileNameKey(r.target);
        if (!keys.count(key)) {
            why = "it names " + r.target + ", which is not a file of the line " + stem +
                  (own.empty() ? std::string() : " (only " + own + " are)");
            return false;
        }
        if (!named.insert(key).second) {
            why = "it names the file " + r.target + " of the line " + stem + " twice";
            return false;
        }
    }
    why.clear();
    return true;
}

} // namespace ORQ
