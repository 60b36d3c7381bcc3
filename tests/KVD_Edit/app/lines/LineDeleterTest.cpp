/*
 * Tests how CLineDeleter removes lines named by set and line rows from a project document, and how
 * a block interface read before the deletion takes the removal in place through RemoveLines. A row
 * matches a set and a line of exactly its names first, else the only one of that name in another
 * case. Sets left empty are removed as well, and unmatched rows are reported. A data version older
 * than 1.2.0 refuses rows that name a set. DeleteInPlace checks every in-place update against a
 * fresh read of the file, and the last test shows the document's change count refusing an update.
 */
#include "KVD_Edit/app/lines/LineDeleter.h"

#include "KVD3/KVDXmlFile.h"
#include "KVD3/KvdDataBlockInterface.h"
#include "KVD3/XmlDom.h"
#include "tests/KVD_Edit/app/lines/ImportTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using importtest::Count;
using importtest::Project;
using ORQ::CKvdDataBlockInterface;
using ORQ::CKvdDataBlockInterface_V110;

namespace {

// Downcasts what CreateAndInit returns to the V110 interface, whose RemoveLines and GetLine the
// tests call; the unique_ptr makes the caller its owner.
std::unique_ptr<CKvdDataBlockInterface_V110> ReadInterface(ORQ::CKVDXmlFile *file) {
    return std::unique_ptr<CKvdDataBlockInterface_V110>(static_cast<CKvdDataBlockInterface_V110 *>(
        CKvdDataBlockInterface::CreateAndInit(file, 0, nullptr)));
}

// What the interface answers of every line in both walks, with its files.
std::string Answers(const CKvdDataBlockInterface_V110 &q) {
    std::string text = std::to_string(q.GetSetCount()) + " sets:";
    for (int s = 0; s < q.GetSetCount(); ++s) {
        CKvdDataBlockInterface::SLineSetInfo set;
        q.GetLineSet(&set, s);
        text += " " + set.name + "=" + std::to_string(q.GetNumLines(s, LT_ANY));
    }
    // Both walk modes are printed, so an interface updated in place must agree with a fresh read
    // in each of them. A walk ends at the first index for which GetLineInfo does not return 1.
    for (int mode : {1, 2}) {
        text += "\n";
        CKvdDataBlockInterface::SLineInfo line;
        for (int n = 0; q.GetLineInfo(&line, n, LT_ANY, -1, mode) == 1; ++n) {
            text += line.name + "@" + std::to_string(line.setIndex) + ":" +
                    std::to_string(line.lineIndex) + " t" + std::to_string(line.lineType) + " " +
                    std::to_string(line.xMin) + "," + std::to_string(line.yMax) + " [";
            CKvdDataBlockInterface::SFileInfo file;
            for (int f = 0; q.GetFileInfo(&file, f, n, LT_ANY, -1, mode) == 1; ++f)
                text += file.path + file.extension + " " + std::to_string(file.dim2) + " " +
                        std::to_string(file.numPositions) + " " +
                        (file.settings ? std::to_string(file.settings->m_StepSize.value) : "-") +
                        ";";
            text += "] ";
        }
    }
    return text;
}

// Deletes the rows with the project's interface read before, takes the removal into it and
// expects it to answer as an interface read after the deletion, each line moved to where that
// one has it.
SDeleteResult DeleteInPlace(ORQ::CKVDXmlFile *file, CKvdDataBlockInterface_V110 &q,
                            const std::vector<SDeleteRow> &rows) {
    // RemoveLines gets the change counts from before and after the deletion. The last test shows
    // it refusing when the document was changed after the interface was last brought up to date.
    const uint64_t before = file->GetFileHnd()->GetChangeCount();
    std::vector<std::string> names;
    CKvdDataBlockInterface::SLineInfo line;
    // moves has one entry per line the interface held before the deletion, in its mode-1 walk
    // order; the names are collected in that walk so that names[i] belongs to moves[i].
    for (int n = 0; q.GetLineInfo(&line, n, LT_ANY, -1, 1) == 1; ++n)
        names.push_back(line.name);
    const SDeleteResult r = CLineDeleter::DeleteKVDEntries(file, rows);
    std::vector<CKvdDataBlockInterface_V110::SLineMove> moves;
    EXPECT_TRUE(
        q.RemoveLines(r.lines, r.sets, before, file->GetFileHnd()->GetChangeCount(), moves));
    const auto read = ReadInterface(file);
    EXPECT_EQ(Answers(q), Answers(*read));
    EXPECT_EQ(moves.size(), names.size());
    int removed = 0;
    for (size_t i = 0; i < moves.size() && i < names.size(); ++i) {
        if (moves[i].removed) {
            ++removed;
            continue;
        }
        // A kept line's new set and line index must lead, in the fresh interface, to a line with
        // the same name it had before.
        EXPECT_EQ(read->GetLine(&line, moves[i].newLine, moves[i].newSet, LT_ANY, 2), 1);
        EXPECT_EQ(line.name, names[i]) << "moved to " << moves[i].newSet << ":" << moves[i].newLine;
    }
    // The moves marked removed must match the deleter's own count.
    EXPECT_EQ(removed, r.linesRemoved);
    return r;
}

// Two sets and one free line directly under Data, which a row with an empty set name addresses.
const char *const kTwoSets = "<Data version=\"1.2.0\">"
                             "<LineSet name=\"A\"><Line name=\"L1\"/><Line name=\"L2\"/></LineSet>"
                             "<LineSet name=\"B\"><Line name=\"L9\"/></LineSet>"
                             "<Line name=\"Free\"/></Data>";

TEST(LineDeletion, RemovesLinesAndTheSetTheyEmpty) {
    Project p(kTwoSets);
    kvdtest::CaptureSink sink;
    const SDeleteResult r =
        CLineDeleter::DeleteKVDEntries(p.File(), {{"a", "l1"}, {"b", "L9"}, {"", "FREE"}});
    EXPECT_EQ(r.linesRemoved, 3);
    EXPECT_EQ(r.setsRemoved, 1);
    EXPECT_TRUE(sink.Messages().empty()) << sink.AllTexts();
    const std::string xml = p.Text();
    EXPECT_NE(xml.find("<LineSet name=\"A\"><Line name=\"L2\"/></LineSet></Data>"),
              std::string::npos)
        << xml;
    EXPECT_EQ(Count(xml, "<Line "), 1);
}

TEST(LineDeletion, TwoRowsOfOneLineDeleteItOnce) {
    Project p(kTwoSets);
    kvdtest::CaptureSink sink;
    const SDeleteResult r =
        CLineDeleter::DeleteKVDEntries(p.File(), {{"B", "L9"}, {"B", "L9"}, {"A", "L1"}});
    EXPECT_EQ(r.linesRemoved, 2);
    EXPECT_TRUE(sink.Messages().empty()) << sink.AllTexts();
    EXPECT_EQ(p.Text().find("LineSet name=\"B\""), std::string::npos);
}

TEST(LineDeletion, ReportsWhatIsMissingAndRemovesNothingElse) {
    Project p(kTwoSets);
    const std::string before = p.Text();
    kvdtest::CaptureSink sink;
    const SDeleteResult r =
        CLineDeleter::DeleteKVDEntries(p.File(), {{"C", "L1"}, {"A", "L7"}, {"", "nothing"}});
    EXPECT_EQ(r.linesRemoved, 0);
    ASSERT_EQ(sink.Messages().size(), 2u);
    EXPECT_EQ(sink.Messages()[0].text, "Entry not found");
    EXPECT_EQ(sink.Messages()[1].text, "Line A L7, not found");
    EXPECT_EQ(p.Text(), before);
}

TEST(LineDeletion, OlderProjectsRefuseRowsOfSets) {
    Project p("<Data version=\"1.1.0\"><LineSet name=\"A\"><Line name=\"L1\"/></LineSet>"
              "<Line name=\"L1\"/></Data>");
    const std::string before = p.Text();
    kvdtest::CaptureSink sink;
    // Under version 1.1.0 a row naming a set is refused with a message, and the free line of the
    // same name is not taken in its place.
    const SDeleteResult r = CLineDeleter::DeleteKVDEntries(p.File(), {{"A", "L1"}});
    EXPECT_EQ(r.linesRemoved, 0);
    EXPECT_EQ(sink.AllTexts(), "Deleting sets are not supported");
    EXPECT_EQ(p.Text(), before) << "the line outside the set is another line";

    // A row without a set is still accepted; "l1" matches the free L1, and set A keeps its own L1.
    EXPECT_EQ(CLineDeleter::DeleteKVDEntries(p.File(), {{"", "l1"}}).linesRemoved, 1);
    EXPECT_NE(p.Text().find("<LineSet name=\"A\"><Line name=\"L1\"/></LineSet></Data>"),
              std::string::npos);
}

// Each row takes the first set of exactly its name that is still there and the first line of
// exactly its name in that set (else the only one of the name in another case), in the order of
// the rows, as a walk over the siblings would find them.
TEST(LineDeletion, TakesTheFirstSetAndLineOfANameInTheOrderOfTheRows) {
    // lines and sets are the expected removal counts, messages the joined sink texts, and after
    // the text expected right after the Data opening tag. In the first case, A/L1 empties and
    // removes set A, so A/L2 then falls back to "a" and removes its L2. In the second, A/L2
    // searches only the first A, fails, and A/L1 then empties that set, leaving the second A.
    const struct {
        const char *name;
        const char *data;
        std::vector<SDeleteRow> rows;
        int lines, sets;
        std::string messages;
        const char *after;
    } cases[] = {
        {"an emptied set leaves its name to the next set of that name",
         "<LineSet name=\"A\"><Line name=\"L1\"/></LineSet>"
         "<LineSet name=\"a\"><Line name=\"L1\"/><Line name=\"L2\"/></LineSet>",
         {{"A", "L1"}, {"A", "L2"}},
         2,
         1,
         "",
         "<LineSet name=\"a\"><Line name=\"L1\"/></LineSet>"},
        {"a line the first set lacks is not looked for in the next",
         "<LineSet name=\"A\"><Line name=\"L1\"/></LineSet>"
         "<LineSet name=\"A\"><Line name=\"L2\"/></LineSet>",
         {{"A", "L2"}, {"A", "L1"}},
         1,
         1,
         "Line A L2, not found",
         "<LineSet name=\"A\"><Line name=\"L2\"/></LineSet>"},
        {"lines whose names differ in case alone are two lines; another case finds the only one",
         "<LineSet name=\"A\"><Line name=\"L1\" seq=\"1\"/><Line name=\"l1\" seq=\"2\"/>"
         "<Line name=\"L2\"/></LineSet>",
         {{"A", "l1"}, {"a", "l2"}},
         2,
         0,
         "",
         "<LineSet name=\"A\"><Line name=\"L1\" seq=\"1\"/></LineSet>"},
        {"a name two lines carry in other cases, neither exactly, stands for neither",
         "<LineSet name=\"A\"><Line name=\"Ab\"/><Line name=\"aB\"/></LineSet>",
         {{"A", "AB"}},
         0,
         0,
         "Line A AB, not found",
         "<LineSet name=\"A\"><Line name=\"Ab\"/><Line name=\"aB\"/></LineSet>"},
        {"a line without a name keeps its set",
         "<LineSet name=\"A\"><Line name=\"L1\"/><Line/></LineSet>",
         {{"A", "L1"}},
         1,
         0,
         "",
         "<LineSet name=\"A\"><Line/></LineSet>"},
        {"a line outside the sets is another line than one of a set",
         "<LineSet name=\"A\"><Line name=\"L1\"/></LineSet><Line name=\"L1\"/>",
         {{"", "L1"}},
         1,
         0,
         "",
         "<LineSet name=\"A\"><Line name=\"L1\"/></LineSet></Data>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is wrapped in a 1.2.0 Data element, so rows that name a set are accepted.
        Project p(std::string("<Data version=\"1.2.0\">") + c.data + "</Data>");
        kvdtest::CaptureSink sink;
        const auto q = ReadInterface(p.File());
        ASSERT_TRUE(q);
        const SDeleteResult r = DeleteInPlace(p.File(), *q, c.rows);
        EXPECT_EQ(r.linesRemoved, c.lines);
        EXPECT_EQ(r.setsRemoved, c.sets);
        EXPECT_EQ(sink.AllTexts(), c.messages);
        const std::string xml = p.Text();
        EXPECT_NE(xml.find(std::string("<Data version=\"1.2.0\">") + c.after), std::string::npos)
            << xml;
    }
}

// Half the lines of a large set, named in the reverse of their order: the other half stays, in
// its order.
TEST(LineDeletion, RemovesHalfOfALargeSetAndKeepsTheRestInOrder) {
    std::string data = "<Data version=\"1.2.0\"><LineSet name=\"G\">";
    std::vector<SDeleteRow> rows;
    std::string kept;
    // Even-numbered lines are kept, and their markup is collected in document order for the final
    // comparison.
    for (int i = 0; i < 4000; ++i) {
        const std::string line = "<Line name=\"L" + std::to_string(i) + "\"/>";
        data += line;
        if (i % 2 == 0)
            kept += line;
    }
    // The odd lines are named in descending order and in lower case, so each row reaches its line
    // only through the fallback to the one line of that name.
    for (int i = 3999; i >= 0; --i)
        if (i % 2 == 1)
            rows.push_back({"G", "l" + std::to_string(i)});
    Project p(data + "</LineSet></Data>");
    kvdtest::CaptureSink sink;
    const auto q = ReadInterface(p.File());
    ASSERT_TRUE(q);
    const SDeleteResult r = DeleteInPlace(p.File(), *q, rows);
    EXPECT_EQ(r.linesRemoved, 2000);
    EXPECT_EQ(r.setsRemoved, 0);
    EXPECT_TRUE(sink.Messages().empty()) << sink.AllTexts();
    EXPECT_NE(p.Text().find("<LineSet name=\"G\">" + kept + "</LineSet>"), std::string::npos);
}

// A survey's lines with their settings and files, deleted in turns: the interface that took each
// deletion in place answers as one read after it, set, free and emptied lines alike; one read
// before another change of the document refuses the removal.
TEST(LineDeletion, TheQueryInterfaceTakesDeletionsInPlace) {
    const std::string grid =
        kvdtest::ReadFile(std::string(KVD_TEST_DATA_DIR) + "/kvd3data/grid.kvd");
    // Project takes the Data element alone, so the text is cut from "<Data" to the start of the
    // closing ORQ_KVD tag.
    const size_t data = grid.find("<Data");
    const size_t end = grid.find("</ORQ_KVD>");
    ASSERT_NE(data, std::string::npos);
    Project p(grid.substr(data, end - data));
    ASSERT_TRUE(p.Loaded());
    kvdtest::CaptureSink sink;
    const auto q = ReadInterface(p.File());
    ASSERT_TRUE(q);
    EXPECT_EQ(DeleteInPlace(p.File(), *q, {{"A", "X10"}, {"", "FREE2"}}).linesRemoved, 2);
    // Successive deletions go into the same interface, each compared with a fresh read; in this
    // round one row empties its set, which is removed too.
    EXPECT_EQ(DeleteInPlace(p.File(), *q, {{"B", "B1"}, {"A", "Y0"}}).setsRemoved, 1);
    EXPECT_EQ(DeleteInPlace(p.File(), *q, {{"A", "X5"}, {"", "FREE1"}, {"A", "Diag"}}).linesRemoved,
              3);

    // Another change of the document since the interface was last brought up to date.
    ASSERT_TRUE(p.File()->GotoRootNode());
    // This attribute change moves the change count on without the interface hearing of it.
    ASSERT_TRUE(p.File()->GetFileHnd()->SetNodeAttributeText("note", "x"));
    const uint64_t before = p.File()->GetFileHnd()->GetChangeCount();
    const SDeleteResult r = CLineDeleter::DeleteKVDEntries(p.File(), {{"A", "Y20"}});
    ASSERT_EQ(r.linesRemoved, 1);
    std::vector<CKvdDataBlockInterface_V110::SLineMove> moves;
    // The deletion itself succeeded, but RemoveLines refuses the update and reports no moves.
    EXPECT_FALSE(
        q->RemoveLines(r.lines, r.sets, before, p.File()->GetFileHnd()->GetChangeCount(), moves));
    EXPECT_TRUE(moves.empty());
    EXPECT_TRUE(sink.Messages().empty()) << sink.AllTexts();
}

} // namespace
