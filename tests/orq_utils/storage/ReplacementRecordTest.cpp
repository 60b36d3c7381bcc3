/*
 * Tests the text record of a group of renames: the formatter writes a first line, one
 * tab-separated rename per line and an end line, and the parser accepts only text of exactly that
 * shape. A failed parse always leaves the record empty. Renames that carry a line name are written
 * under a heading per line. RenamesOfLine then picks one line's part out of such a record. Fuzz
 * reproducers are parsed, formatted again and carried out with FinishPendingReplacementOf in a
 * temporary folder, where either the line's own part is renamed or nothing changes.
 */
#include "orq_utils/storage/ReplacementRecord.h"

#include "orq_utils/storage/FileGroupReplacement.h"
#include "tests/support/KilledSave.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using ORQ::FormatReplacementRecord;
using ORQ::IsTemporaryName;
using ORQ::ParseReplacementRecord;
using ORQ::SReplacementRecord;

namespace {

// A record of one line: both renames have an empty line field, so it is written as version 1 with
// no line headings. The temporaries have the shape the parser accepts: a dot, the target, ".tmp"
// and eight lowercase letters or digits.
SReplacementRecord LineRecord() {
    SReplacementRecord record;
    record.renames.push_back({".LINE01.dt1.tmpab12cd34", "LINE01.dt1", ""});
    record.renames.push_back({".LINE01.hd.tmp0z9y8x7w", "LINE01.hd", ""});
    return record;
}

} // namespace

// The text is compared byte for byte and then parsed back, so the formatter and the parser must
// agree in both directions.
TEST(ReplacementRecord, WritesAndReadsBackTheRenames) {
    const std::string text = FormatReplacementRecord(LineRecord());
    EXPECT_EQ(text, "kvd group replacement 1\n"
                    "rename\t.LINE01.dt1.tmpab12cd34\tLINE01.dt1\n"
                    "rename\t.LINE01.hd.tmp0z9y8x7w\tLINE01.hd\n"
                    "end\n");
    SReplacementRecord back;
    std::string why;
    ASSERT_TRUE(ParseReplacementRecord(text, back, why)) << why;
    ASSERT_EQ(back.renames.size(), 2u);
    EXPECT_EQ(back.renames[1].temporary, ".LINE01.hd.tmp0z9y8x7w");
    EXPECT_EQ(back.renames[1].target, "LINE01.hd");
    // Formatting what was parsed gives the same text again.
    EXPECT_EQ(FormatReplacementRecord(back), text);
}

// Lines committed together share a record, each line's renames in a part of its own: each
// line's reader finds its own part, and a record of one line is all its line's.
TEST(ReplacementRecord, ARecordOfSeveralLinesHoldsEachLinesPart) {
    // Each target comes from replacing the first four characters of the line name, so "line01"
    // with "dt1" gives "LINE01.dt1", and each rename keeps its lowercase line name.
    SReplacementRecord record;
    for (const char *line : {"line01", "line02"})
        for (const char *ext : {"dt1", "hd"}) {
            const std::string target = std::string(line).replace(0, 4, "LINE") + "." + ext;
            record.renames.push_back({"." + target + ".tmpab12cd34", target, line});
        }
    const std::string text = FormatReplacementRecord(record);
    // Renames that name a line make the writer use version 2, with a "line" heading before each
    // line's renames in the order they were added.
    EXPECT_EQ(text, "kvd group replacement 2\n"
                    "line\tline01\n"
                    "rename\t.LINE01.dt1.tmpab12cd34\tLINE01.dt1\n"
                    "rename\t.LINE01.hd.tmpab12cd34\tLINE01.hd\n"
                    "line\tline02\n"
                    "rename\t.LINE02.dt1.tmpab12cd34\tLINE02.dt1\n"
                    "rename\t.LINE02.hd.tmpab12cd34\tLINE02.hd\n"
                    "end\n");
    SReplacementRecord back;
    std::string why;
    ASSERT_TRUE(ParseReplacementRecord(text, back, why)) << why;
    EXPECT_EQ(FormatReplacementRecord(back), text);
    const SReplacementRecord second = ORQ::RenamesOfLine(back, "line02");
    ASSERT_EQ(second.renames.size(), 2u);
    EXPECT_EQ(second.renames[0].target, "LINE02.dt1");
    EXPECT_EQ(second.renames[1].target, "LINE02.hd");
    // A line that the record does not name gets no renames.
    EXPECT_TRUE(ORQ::RenamesOfLine(back, "line03").renames.empty());
    // A record without line fields is given whole under any line name, here "line09".
    EXPECT_EQ(ORQ::RenamesOfLine(LineRecord(), "line09").renames.size(), 2u)
        << "a record of one line is all the line's it is found under";

    // The writer writes nothing it would not read back as it was.
    SReplacementRecord apart = record;
    // After the swap the order is line01, line02, line01, line02, so line01's renames are no
    // longer together and the writer refuses by returning an empty text.
    std::swap(apart.renames[1], apart.renames[2]);
    EXPECT_EQ(FormatReplacementRecord(apart), "") << "a line's renames apart";
    SReplacementRecord mixed = record;
    // Clearing the last rename's line mixes a rename of no line with renames of lines.
    mixed.renames[3].line.clear();
    EXPECT_EQ(FormatReplacementRecord(mixed), "") << "renames of a line and of none";
}

// A record is acted on only when it is exactly what the writer writes: anything else could
// rename a file that was never a temporary of its target, or one outside the folder.
TEST(ReplacementRecord, RefusesAnythingButAWholeRecordOfTemporaries) {
    // "head" starts a one-line record and "lines" a record of several lines; each row builds on
    // one of them.
    const std::string head = "kvd group replacement 1\n", lines = "kvd group replacement 2\n";
    const struct {
        const char *name;
        std::string text;
    } rows[] = {
        {"empty", ""},
        {"cut before its end line", head + "rename\t.a.hd.tmp12345678\ta.hd\n"},
        {"cut part-way through a line", head + "rename\t.a.hd.tmp12345678\ta.h"},
        {"no renames", head + "end\n"},
        {"another first line", "kvd group replacement 3\nrename\t.a.tmp12345678\ta\nend\n"},
        {"a line's part in a record of one line",
         head + "line\ta\nrename\t.a.tmp12345678\ta\nend\n"},
        {"a rename in no line's part", lines + "rename\t.a.tmp12345678\ta\nend\n"},
        {"a line's part that renames nothing",
         lines + "line\ta\nline\tb\nrename\t.b.tmp12345678\tb\nend\n"},
        {"a line's part at the end", lines + "line\ta\nrename\t.a.tmp12345678\ta\nline\tb\nend\n"},
        {"a line's part twice",
         lines + "line\ta\nrename\t.a.tmp12345678\ta\nline\ta\nrename\t.b.tmp12345678\tb\nend\n"},
        {"a part of no line", lines + "line\t\nrename\t.a.tmp12345678\ta\nend\n"},
        {"something after the end", head + "rename\t.a.tmp12345678\ta\nend\nmore\n"},
        {"a target in another folder",
         head + "rename\t.passwd.tmp12345678\t../../etc/passwd\nend\n"},
        {"a temporary of another target", head + "rename\t.b.hd.tmp12345678\ta.hd\nend\n"},
        {"a temporary with capital letters", head + "rename\t.a.hd.tmpABCDEFGH\ta.hd\nend\n"},
        {"a temporary with a short suffix", head + "rename\t.a.hd.tmp1234567\ta.hd\nend\n"},
        {"a target of two dots", head + "rename\t....tmp12345678\t..\nend\n"},
        {"the same target twice",
         head + "rename\t.a.tmp12345678\ta\nrename\t.a.tmp87654321\ta\nend\n"},
        {"a line that is no rename", head + "delete\t.a.tmp12345678\ta\nend\n"},
        {"a rename without its target", head + "rename\t.a.tmp12345678\nend\n"},
        {"windows line ends", "kvd group replacement 1\r\nrename\t.a.tmp12345678\ta\r\nend\r\n"},
        {"far too large", head + std::string(70000, 'x') + "\nend\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SReplacementRecord record;
        // The record starts with a stale rename, so each row checks that a refusal empties it
        // rather than just leaving it as it was.
        record.renames.push_back({"left", "over", ""});
        std::string why;
        EXPECT_FALSE(ParseReplacementRecord(row.text, record, why));
        // Every refusal gives a reason.
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(record.renames.empty()) << "a refused record holds nothing to act on";
    }
}

TEST(ReplacementRecord, WriterRefusesNamesItCouldNotReadBack) {
    SReplacementRecord record;
    // An empty record formats as an empty text.
    EXPECT_EQ(FormatReplacementRecord(record), "") << "no renames";
    record.renames.push_back({".a\tb.tmp12345678", "a\tb", ""});
    EXPECT_EQ(FormatReplacementRecord(record), "") << "a tab in a name";
    // ".x.tmp12345678" does not contain the target "a", so it is refused.
    record.renames = {{".x.tmp12345678", "a", ""}};
    EXPECT_EQ(FormatReplacementRecord(record), "") << "not a temporary of its target";

    std::string target;
    // When the name is a temporary, IsTemporaryName gives back the target through its pointer
    // argument.
    EXPECT_TRUE(IsTemporaryName(".LINE01.hd.tmpa1b2c3d4", &target));
    EXPECT_EQ(target, "LINE01.hd");
    // A name without the leading dot, or with a ninth character in the suffix, is not a temporary.
    EXPECT_FALSE(IsTemporaryName("LINE01.hd.tmpa1b2c3d4"));
    EXPECT_FALSE(IsTemporaryName(".LINE01.hd.tmpa1b2c3d4x"));
}

// Inputs the fuzz target of the record reader found or was seeded with, carried out as the
// target does: in a folder with the files it names, under the name of its first target's line.
// A record is carried out exactly when every file it names (in a record of several lines, in
// that line's part) is one of that line's, and only that part; the ones named "refused" name
// another file there, and leave the folder as it was.
TEST(ReplacementRecord, FuzzReproducersAreRefusedOrReadBackAlike) {
    const std::vector<std::string> extensions = {"hd", "dt1"};
    const std::string folder = std::string(KVD_TEST_DATA_DIR "/fuzz");
    int seen = 0, refused = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Only files whose names start with "replacement-record-" are reproducers; the rest of the
        // folder is skipped.
        if (name.rfind("replacement-record-", 0) != 0)
            continue;
        SCOPED_TRACE(name);
        ++seen;
        const std::string text = kvdtest::ReadFile(entry.path().string());
        SReplacementRecord record;
        std::string why;
        // Inputs the parser refuses are counted in "seen" but are not carried out.
        if (!ParseReplacementRecord(text, record, why))
            continue;
        SReplacementRecord again;
        // A parsed record, once formatted, parses again with the same number of renames.
        ASSERT_TRUE(ParseReplacementRecord(FormatReplacementRecord(record), again, why)) << why;
        EXPECT_EQ(again.renames.size(), record.renames.size());

        kvdtest::CaptureSink quiet;
        kvdtest::TempDir dir;
        // Each target holds "old " plus its name and each temporary holds "new " plus the name, so
        // the contents afterwards show which renames took place.
        for (const auto &r : record.renames) {
            kvdtest::WriteFile(dir.File(r.target), "old " + r.target);
            kvdtest::WriteFile(dir.File(r.temporary), "new " + r.target);
        }
        // The record is put at the record path of the first target, so it is found under that
        // file's line.
        const std::string lineFile = dir.File(record.renames.front().target);
        const std::string recordPath = ORQ::ReplacementRecordPath(lineFile);
        kvdtest::WriteFile(recordPath, text);
        const std::string recordName = std::filesystem::path(recordPath).filename().string();
        // The stem is the record's file name without its leading dot and its ".kvd-intent" ending;
        // for example ".l009.kvd-intent" gives "l009".
        const std::string stem = recordName.substr(1, recordName.find(".kvd-intent") - 1);
        const SReplacementRecord own = ORQ::RenamesOfLine(record, stem);
        // The line counts as its own only if its part is not empty and every target in it passes
        // CheckReplacementTargets for that stem and extension list.
        const bool ownLine =
            !own.renames.empty() && ORQ::CheckReplacementTargets(own, stem, extensions, why);
        // Files with "-refused-" in their name must fail this check, and all others must pass it.
        EXPECT_EQ(ownLine, name.find("-refused-") == std::string::npos) << why;
        const kvdtest::FolderState before = kvdtest::ReadFolder(dir.Path());
        const ORQ::EPendingReplacement result =
            ORQ::FinishPendingReplacementOf(lineFile, extensions);
        if (ownLine) {
            EXPECT_EQ(result, ORQ::PENDING_FINISHED);
            // A rename with no line, or with the stem as its line, must now hold "new "; any other
            // line's part must still hold "old ".
            for (const auto &r : record.renames)
                EXPECT_EQ(kvdtest::ReadFile(dir.File(r.target)),
                          (r.line.empty() || r.line == stem ? "new " : "old ") + r.target)
                    << "only the line's own part is carried out";
            EXPECT_FALSE(kvdtest::FileExists(ORQ::ReplacementLockPath(lineFile)))
                << "the line's lock goes with the reader that took it";
        } else {
            ++refused;
            EXPECT_EQ(result, ORQ::PENDING_REFUSED);
            // A refused record renames nothing, and it stays in the folder as it was.
            EXPECT_EQ(kvdtest::ReadFolder(dir.Path()), before) << "nothing renamed";
        }
    }
    // The minimum counts make the test fail, rather than pass with nothing checked, when the fuzz
    // folder is empty or has lost its refused cases.
    EXPECT_GE(seen, 6);
    EXPECT_GE(refused, 4);
}
