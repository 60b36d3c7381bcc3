/*
 * Exercises the XML document behind the XmlDom_* C functions and the CXmlDom methods, using
 * handles released by a unique_ptr. A test loads a file into a document, moves a cursor over its
 * nodes by named or unnamed moves, reads and edits text, attributes and comments, and serializes
 * or saves the result. Node handles and keys keep removed subtrees alive and reachable. Saves
 * report numeric result codes and carry a file stamp that later compares the file on disk. At the
 * interface, text is always the system code page, whatever encoding the file declares, and outside
 * parsers must read saved files the same way the library does.
 */
#include "KVD3/XmlDom.h"

#include "tests/support/OutsideXml.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <vector>

namespace {

// Lets unique_ptr give a handle from XmlDom_GetHandle back through XmlDom_ReleaseHandle, even when
// an ASSERT leaves a test early.
struct DomDeleter {
    void operator()(CXmlDom *d) const { XmlDom_ReleaseHandle(d); }
};
using DomPtr = std::unique_ptr<CXmlDom, DomDeleter>;

// Writes bytes to name inside dir and loads that file into a new handle. A failed load is recorded
// as a non-fatal failure, but the handle is still returned. Because the document remembers its
// file, a later XmlDom_SaveFile(nullptr) writes back to that same name.
DomPtr Load(const kvdtest::TempDir &dir, const std::string &bytes, const char *name = "p.kvd") {
    kvdtest::WriteFile(dir.File(name), bytes);
    DomPtr dom(XmlDom_GetHandle());
    EXPECT_EQ(1, XmlDom_LoadFile(dom.get(), dir.File(name).c_str()));
    return dom;
}

// The name of the node under the cursor.
std::string Name(CXmlDom *d) {
    std::string s;
    d->GetNodeName(s);
    return s;
}

// The whole document as the bytes a save would write; a serialization that fails is recorded as a
// test failure.
std::string Saved(CXmlDom *d) {
    std::string s;
    EXPECT_TRUE(d->Serialize(s));
    return s;
}

// Text in UTF-16, little end first, without a byte order mark.
std::string Utf16Le(const std::u16string &text) {
    // Writes each 16-bit unit as two bytes, low byte first: 'A' (0x0041) becomes 0x41 then 0x00.
    // It works on code units, so a character outside the basic plane goes out as its two surrogate
    // units.
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Holds blank text between elements, a comment, attributes out of alphabetical order, entity
// references, a line text with leading and trailing blanks, and mixed content in Note. The first
// test checks which of these survive a load.
const char kProject[] =
    "<?xml version=\"1.0\"?>\n"
    "<ORQ_KVD version=\"1.1.0\">\n"
    "  <!--Brenwick Inc. Grid-->\n"
    "  <Data z=\"3\" a=\"1\" m=\"2\">\n"
    "    <LineSet name=\"X lines\"><Line seq=\"0\">  L 1 &amp; &lt;2&gt; </Line>"
    "<Line seq=\"1\">L2</Line></LineSet>\n"
    "    <Note>a <b>bold</b> tail</Note>\n"
    "  </Data>\n"
    "</ORQ_KVD>\n";

} // namespace

// Blank-only text between elements is dropped, while text that holds anything else keeps its
// blanks. The declaration keeps a line of its own, and the output ends in a newline.
TEST(XmlDomLoad, DropsBlankTextKeepsRealTextAndAttributeOrder) {
    kvdtest::TempDir dir;
    DomPtr d = Load(dir, kProject);
    EXPECT_EQ("<?xml version=\"1.0\"?>\n"
              "<ORQ_KVD version=\"1.1.0\"><!--Brenwick Inc. Grid--><Data z=\"3\" a=\"1\" m=\"2\">"
              "<LineSet name=\"X lines\"><Line seq=\"0\">  L 1 &amp; &lt;2&gt; </Line>"
              "<Line seq=\"1\">L2</Line></LineSet><Note>a <b>bold</b> tail</Note></Data>"
              "</ORQ_KVD>\n",
              Saved(d.get()));
    // Saving and loading again gives the same bytes.
    ASSERT_EQ(0, XmlDom_SaveFile(d.get(), nullptr));
    // The saved file is loaded again under another name; identical serializations show that one
    // save and reload changes nothing further.
    DomPtr again = Load(dir, kvdtest::ReadFile(dir.File("p.kvd")), "q.kvd");
    EXPECT_EQ(Saved(d.get()), Saved(again.get()));

    ASSERT_EQ(1, d->MoveToFirstChildNode("Data"));
    ASSERT_EQ(1, d->MoveToFirstChildNode("LineSet"));
    ASSERT_EQ(1, d->MoveToFirstChildNode("Line"));
    std::string text;
    ASSERT_TRUE(d->GetNodeText(text));
    // References in the file are decoded on reading: &amp; gives '&' and &lt; gives '<'.
    EXPECT_EQ("  L 1 & <2> ", text);
}

// Unnamed moves reach every kind of node, each reported by its DOM name: the document "#document",
// the declaration "xml", a comment "#comment" and a text "#text".
TEST(XmlDomLoad, NodeNamesAsTheDomReportsThem) {
    kvdtest::TempDir dir;
    DomPtr d = Load(dir, kProject);
    EXPECT_EQ("ORQ_KVD", Name(d.get()));
    ASSERT_EQ(1, d->MoveToFirstChildNode(nullptr));
    EXPECT_EQ("#comment", Name(d.get()));
    ASSERT_EQ(1, d->MoveToParentNode(nullptr));
    ASSERT_EQ(1, d->MoveToParentNode(nullptr));
    EXPECT_EQ("#document", Name(d.get()));
    // The document node has no parent: the move returns 0 and the cursor stays on it.
    EXPECT_EQ(0, d->MoveToParentNode(nullptr));
    ASSERT_EQ(1, d->MoveToFirstChildNode(nullptr));
    EXPECT_EQ("xml", Name(d.get()));
    ASSERT_EQ(1, d->MoveToNextSiblingNode(nullptr));
    EXPECT_EQ("ORQ_KVD", Name(d.get()));
    // Named moves look at elements only: the comment is skipped.
    ASSERT_EQ(1, d->MoveToFirstChildNode("Data"));
    ASSERT_EQ(1, d->MoveToFirstChildNode("Note"));
    ASSERT_EQ(1, d->MoveToFirstChildNode(nullptr));
    EXPECT_EQ("#text", Name(d.get()));
    short c, a, t;
    d->GetNodeInfo(c, a, t);
    EXPECT_EQ(0, c);
    EXPECT_EQ(0, a);
    EXPECT_EQ(1, t);
    // A named upward move climbs past ancestors of other names, here from the text through Note
    // and Data to ORQ_KVD. A name no ancestor has returns 0 and leaves the cursor where it was.
    EXPECT_EQ(1, d->MoveToParentNode("ORQ_KVD"));
    EXPECT_EQ("ORQ_KVD", Name(d.get()));
    EXPECT_EQ(0, d->MoveToParentNode("Nothing"));
    EXPECT_EQ("ORQ_KVD", Name(d.get()));
}

// Every failed load keeps the document and cursor from before, and the parser writes nothing to
// stderr, whether the file is malformed, missing, empty or a folder.
TEST(XmlDomLoad, FailureLeavesCursorAndPrintsNothing) {
    kvdtest::TempDir dir;
    DomPtr d = Load(dir, kProject);
    d->MoveToFirstChildNode("Data");
    kvdtest::WriteFile(dir.File("bad.kvd"), "this is not <xml");
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, XmlDom_LoadFile(d.get(), dir.File("bad.kvd").c_str()));
    EXPECT_EQ(0, XmlDom_LoadFile(d.get(), dir.File("missing.kvd").c_str()));
    kvdtest::WriteFile(dir.File("empty.kvd"), "");
    EXPECT_EQ(0, XmlDom_LoadFile(d.get(), dir.File("empty.kvd").c_str()));
    EXPECT_EQ(0, XmlDom_LoadFile(d.get(), dir.Path().c_str()));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ("Data", Name(d.get()));
}

// GetLoadFailure holds the reason for the last failed load; a successful load empties it.
TEST(XmlDomLoad, FailureSaysWhy) {
    kvdtest::TempDir dir;
    CXmlDom dom;
    kvdtest::WriteFile(dir.File("bad.kvd"), "this is not <xml");
    EXPECT_EQ(0, dom.LoadFile(dir.File("bad.kvd").c_str()));
    EXPECT_EQ("File does not appear to be in XML format.", dom.GetLoadFailure());
    EXPECT_EQ(0, dom.LoadFile(dir.File("missing.kvd").c_str()));
    EXPECT_EQ("The file could not be opened: No such file or directory.", dom.GetLoadFailure());
    // Well-formed, but nested deeper than the parser follows.
    std::string deep;
    // Nests 400 levels deep, which the parser refuses; the exact limit is not tested here.
    for (int i = 0; i < 400; ++i)
        deep += "<a>";
    for (int i = 0; i < 400; ++i)
        deep += "</a>";
    kvdtest::WriteFile(dir.File("deep.kvd"), deep);
    EXPECT_EQ(0, dom.LoadFile(dir.File("deep.kvd").c_str()));
    EXPECT_EQ("Its elements are nested deeper than a project file can be.", dom.GetLoadFailure());
    kvdtest::WriteFile(dir.File("good.kvd"), "<ORQ_KVD/>");
    EXPECT_EQ(1, dom.LoadFile(dir.File("good.kvd").c_str()));
    EXPECT_EQ("", dom.GetLoadFailure());
}

// The DOCTYPE declares an external entity naming a file on disk. It is not expanded, so the file's
// contents never enter the document, and the element is left with no text node to read.
TEST(XmlDomLoad, EntitiesAreNotExpanded) {
    kvdtest::TempDir dir;
    kvdtest::WriteFile(dir.File("secret.txt"), "SECRET");
    const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"" +
                            dir.File("secret.txt") + "\">]><r>&x;</r>";
    DomPtr d = Load(dir, xml);
    EXPECT_EQ(std::string::npos, Saved(d.get()).find("SECRET"));
    std::string text;
    EXPECT_FALSE(d->GetNodeText(text));
}

// The C getters take a buffer and its size in *size. When the text does not fit, they return 0,
// leave the buffer untouched and set *size to the room needed, including the terminating null: a
// 300-letter name needs 301.
TEST(XmlDomText, GettersCopyOnlyWhenTheTextFits) {
    kvdtest::TempDir dir;
    const std::string longName(300, 'N');
    DomPtr d = Load(dir, "<" + longName + "><e><f/>text</e><g/></" + longName + ">");
    char buffer[256];
    std::memset(buffer, 'x', sizeof buffer);
    int size = sizeof buffer;
    EXPECT_EQ(0, XmlDom_GetNodeName(d.get(), buffer, &size));
    EXPECT_EQ(301, size);
    EXPECT_EQ('x', buffer[0]);

    ASSERT_EQ(1, d->MoveToFirstChildNode("e"));
    size = sizeof buffer;
    // The text getter reads only a first child that is text; here the first child is an element,
    // so it returns 0 and sets size to 0.
    EXPECT_EQ(0, XmlDom_GetNodeText(d.get(), buffer, &size)); // first child is an element
    EXPECT_EQ(0, size);
    size = 2;
    // "e" with its terminating null needs exactly 2 bytes, so it fits.
    EXPECT_EQ(1, XmlDom_GetNodeName(d.get(), buffer, &size));
    EXPECT_STREQ("e", buffer);

    std::strcpy(buffer, "missing");
    size = sizeof buffer;
    // On input the buffer holds the attribute's name, as at 482 and 714. A name the node lacks
    // returns 0, sets size to 0 and leaves the buffer as it was.
    EXPECT_EQ(0, XmlDom_GetNodeAttributeText(d.get(), buffer, &size));
    EXPECT_EQ(0, size);
    EXPECT_STREQ("missing", buffer);

    ASSERT_EQ(1, d->MoveToNextSiblingNode("g"));
    EXPECT_EQ(0, XmlDom_SetNodeText(d.get(), "5")); // no text child to replace
}

// Changing an attribute's value keeps its place, so a stays ahead of c. A new attribute goes last,
// a null value removes the attribute, and a name with a space is refused.
TEST(XmlDomEdit, AttributesKeepTheirPlaceAndFailuresAreResults) {
    kvdtest::TempDir dir;
    DomPtr d = Load(dir, "<r b=\"1\" a=\"2\" c=\"3\">t</r>");
    EXPECT_EQ(1, XmlDom_SetNodeAttributeText(d.get(), "a", "new \"v\" & <w>"));
    EXPECT_EQ(1, XmlDom_SetNodeAttributeText(d.get(), "d", "4"));
    EXPECT_EQ(1, XmlDom_SetNodeAttributeText(d.get(), "b", nullptr));
    EXPECT_EQ(0, XmlDom_SetNodeAttributeText(d.get(), "bad name", "x"));
    // Serialized values escape '"', '&' and '<', but '>' is written as it is.
    EXPECT_EQ("<r a=\"new &quot;v&quot; &amp; &lt;w>\" c=\"3\" d=\"4\">t</r>\n", Saved(d.get()));
    char buffer[64] = "a";
    int size = sizeof buffer;
    EXPECT_EQ(1, XmlDom_GetNodeAttributeText(d.get(), buffer, &size));
    EXPECT_STREQ("new \"v\" & <w>", buffer);

    // Operations the DOM refuses report failure instead of throwing.
    ASSERT_EQ(1, d->MoveToFirstChildNode(nullptr));
    // The cursor is on the text child now, and a text node takes neither attributes nor children.
    EXPECT_EQ(0, XmlDom_SetNodeAttributeText(d.get(), "x", "1"));
    EXPECT_EQ(0, XmlDom_AppendChildNode(d.get(), "child"));
    // From the root, the parent move lands on the document node. The document node cannot be
    // removed, and it cannot take a second root element.
    d->MoveToRootNode();
    d->MoveToParentNode(nullptr);
    EXPECT_EQ(0, XmlDom_RemoveCurrentNode(d.get()));
    EXPECT_EQ(0, XmlDom_AppendChildNode(d.get(), "second_root"));
    EXPECT_EQ(0, XmlDom_AppendChildNode(nullptr, "x"));
}

// InitializeNewXmlFile makes a declaration, a comment from its first argument and the root
// element. A second call without a comment fails and leaves the first document. AppendChildNode
// moves the cursor to the new child, while appending text or a comment leaves the cursor on Data;
// SetNodeText then replaces the text child "x<y". XML forbids "--" inside a comment and a comment
// ending in '-', so "a--b-" is written as "a- -b- ". A new document's declaration uses single
// quotes.
TEST(XmlDomEdit, NewHeadAndAppends) {
    DomPtr d(XmlDom_GetHandle());
    EXPECT_EQ(1, XmlDom_InitializeNewXmlFile(d.get(), "Brenwick Inc. Grid", "ORQ_KVD"));
    EXPECT_EQ(0, XmlDom_InitializeNewXmlFile(d.get(), nullptr, "Other"));
    EXPECT_EQ(1, XmlDom_AppendChildNode(d.get(), "Data"));
    EXPECT_EQ(1, XmlDom_AppendTextChildNode(d.get(), "x<y"));
    EXPECT_EQ(1, XmlDom_AppendComment(d.get(), "a--b-"));
    EXPECT_EQ("Data", Name(d.get()));
    EXPECT_EQ(1, XmlDom_SetNodeText(d.get(), "5 & 6"));
    EXPECT_EQ("<?xml version='1.0'?>\n<ORQ_KVD><!--Brenwick Inc. Grid--><Data>5 &amp; 6"
              "<!--a- -b- --></Data></ORQ_KVD>\n",
              Saved(d.get()));
}

// Removing <a> moves the cursor to its parent <r>, and the handle taken on <b> still reaches it.
// Its parent <a> is there too, but <a> has no parent, because it is the top of the removed
// subtree.
TEST(XmlDomHandles, RemovedNodesStayAliveWhileHandlesReferToThem) {
    kvdtest::TempDir dir;
    DomPtr d = Load(dir, "<r><a><b/></a><c/></r>");
    d->MoveToFirstChildNode("a");
    d->MoveToFirstChildNode("b");
    void *hb = XmlDom_GetCurrentNodeHandle(d.get());
    d->MoveToParentNode(nullptr);
    EXPECT_EQ(1, XmlDom_RemoveCurrentNode(d.get()));
    EXPECT_EQ("r", Name(d.get()));
    EXPECT_EQ("<r><c/></r>\n", Saved(d.get()));
    ASSERT_EQ(1, XmlDom_MoveToHandleNode(d.get(), hb));
    EXPECT_EQ("b", Name(d.get()));
    EXPECT_EQ(1, XmlDom_MoveToParentNode(d.get(), nullptr));
    EXPECT_EQ("a", Name(d.get()));
    EXPECT_EQ(0, XmlDom_MoveToParentNode(d.get(), nullptr));

    // A load replaces the document; the old one lives on behind the handle.
    kvdtest::WriteFile(dir.File("other.kvd"), "<other/>");
    // A load replaces the document, but handles into the old document keep their nodes.
    ASSERT_EQ(1, XmlDom_LoadFile(d.get(), dir.File("other.kvd").c_str()));
    ASSERT_EQ(1, XmlDom_MoveToHandleNode(d.get(), hb));
    EXPECT_EQ("b", Name(d.get()));

    // A handle already released is released again without effect. Afterwards it no longer moves
    // the cursor, and the handle count is back to 0.
    XmlDom_ReleaseNodeHandle(d.get(), hb);
    XmlDom_ReleaseNodeHandle(d.get(), hb);
    EXPECT_EQ(0, XmlDom_MoveToHandleNode(d.get(), hb));
    EXPECT_EQ(0u, d->GetHandleCount());
}

// GetKeptRemovedCount counts removed subtrees still held. <c> is dropped because nothing refers to
// it; <a> is kept because a handle reaches into it; <k> is kept because a key was given out for
// it.
TEST(XmlDomHandles, ARemovedSubtreeIsKeptOnlyWhileAHandleOrAKeyReachesIt) {
    kvdtest::TempDir dir;
    DomPtr d = Load(dir, "<r><a><b/></a><c><e/></c><k/></r>");
    d->MoveToFirstChildNode("c");
    EXPECT_EQ(1, XmlDom_RemoveCurrentNode(d.get()));
    EXPECT_EQ(0u, d->GetKeptRemovedCount()) << "nothing reaches <c>";
    d->MoveToFirstChildNode("a");
    d->MoveToFirstChildNode("b");
    void *hb = XmlDom_GetCurrentNodeHandle(d.get());
    d->MoveToParentNode(nullptr);
    EXPECT_EQ(1, XmlDom_RemoveCurrentNode(d.get()));
    EXPECT_EQ(1u, d->GetKeptRemovedCount()) << "a handle reaches <b> inside <a>";
    d->MoveToFirstChildNode("k");
    const void *key = d->GetCurrentNodeKey();
    EXPECT_EQ(1, XmlDom_RemoveCurrentNode(d.get()));
    EXPECT_EQ(2u, d->GetKeptRemovedCount()) << "a key was given out for <k>";
    // No node made later takes the key of the kept one.
    for (int i = 0; i < 200; ++i) {
        // Removing the appended node returns the cursor to <r>, so every round appends under <r>
        // again, 200 times in all.
        ASSERT_EQ(1, XmlDom_AppendChildNode(d.get(), "n"));
        EXPECT_NE(key, d->GetCurrentNodeKey());
        EXPECT_EQ(1, XmlDom_RemoveCurrentNode(d.get()));
    }
    XmlDom_ReleaseNodeHandle(d.get(), hb);
}

// With no file behind the document, a null or empty path gives 201. A path that cannot be written
// gives 202: a missing folder, which is not created, or a path that names a folder.
TEST(XmlDomSave, ResultCodes) {
    kvdtest::TempDir dir;
    DomPtr fresh(XmlDom_GetHandle());
    EXPECT_EQ(201, XmlDom_SaveFile(fresh.get(), ""));
    EXPECT_EQ(201, XmlDom_SaveFile(fresh.get(), nullptr));
    EXPECT_EQ(202, XmlDom_SaveFile(fresh.get(), dir.File("no/such/folder/x.kvd").c_str()));
    EXPECT_FALSE(kvdtest::FileExists(dir.File("no")));
    EXPECT_EQ(202, XmlDom_SaveFile(fresh.get(), dir.Path().c_str())); // a folder

    DomPtr d = Load(dir, "<r/>");
    EXPECT_EQ(0, XmlDom_SaveFile(d.get(), dir.File("copy.kvd").c_str()));
    EXPECT_EQ("<r/>\n", kvdtest::ReadFile(dir.File("copy.kvd")));

    // The replaced file keeps its permissions.
    namespace fs = std::filesystem;
    // Gives the file a mode without group write, then checks that the file the save leaves at the
    // same path has exactly that mode.
    fs::permissions(dir.File("p.kvd"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(0, XmlDom_SaveFile(d.get(), nullptr));
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
              fs::status(dir.File("p.kvd")).permissions());
}

// 64 KiB of text cannot be written under a 16 KiB file size limit. The save returns -200, the old
// bytes stay, and no temporary file is left in the folder. The limit applies only inside the
// braces, so the checks after them run without it.
TEST(XmlDomSave, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    kvdtest::TempDir dir;
    const std::string old = "<r>old</r>";
    DomPtr d = Load(dir, old);
    ASSERT_EQ(1, d->SetNodeText(std::string(64 * 1024, 'x').c_str()));
    {
        // Writing beyond the file size limit fails.
        kvdtest::ScopedFileSizeLimit limit(16 * 1024);
        EXPECT_EQ(-200, XmlDom_SaveFile(d.get(), nullptr));
    }
    EXPECT_EQ(old, kvdtest::ReadFile(dir.File("p.kvd")));
    // Only regular files are counted.
    int files = 0;
    for (auto &e : std::filesystem::directory_iterator(dir.Path()))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(1, files) << "no temporary file is left";
}

namespace {

// Sets the file's modification time a minute ahead of the clock: a stamp taken now lies within
// that time's tick, so it needs the digest of the bytes, and so does every comparison with it.
void TimeAhead(const std::string &path) {
    // UTIME_OMIT leaves the access time alone; the modification time becomes now plus 60 seconds
    // and 5000 nanoseconds.
    const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 60, 5000}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0)) << path;
}

} // namespace

// A load stamps the file it read: the stamp vouches for the file while nobody writes it, and
// tells another program's write of the same size in the same tick by the bytes of every part of
// the file (its head, the blocks the parser took, what follows the root element), whatever its
// encoding.
TEST(XmlDomStamp, LoadStampsTheBytesItRead) {
    // 5000 elements make a file of well over 100 KB, many times one read. A comment after the root
    // element adds bytes the parser reads after the document ends.
    std::string large = "<?xml version=\"1.0\"?>\n<r>";
    for (int i = 0; i < 5000; ++i)
        large += "<t n=\"" + std::to_string(i) + "\">text</t>";
    large += "</r>\n<!--end-->\n";
    struct SCase {
        const char *name;
        std::string bytes;
        size_t at; // the byte another program changes
    };
    // at is the byte flipped in each case. For the large file, size()-6 lands inside the trailing
    // comment.
    const SCase cases[] = {
        {"the declaration", "<?xml version=\"1.0\"?>\n<r>x</r>\n", 2},
        {"a UTF-8 byte order mark", "\xEF\xBB\xBF<r>x</r>", 0},
        {"many blocks, a byte in the middle", large, large.size() / 2},
        {"many blocks, the comment after the root", large, large.size() - 6},
        {"code page 1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>\xE9</r>", 46},
        {"UTF-16", Utf16Le(u"<?xml version=\"1.0\"?><r>Caf\u00E9</r>"), 49},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        kvdtest::TempDir dir;
        const std::string path = dir.File("p.kvd");
        kvdtest::WriteFile(path, c.bytes);
        TimeAhead(path);
        DomPtr d(XmlDom_GetHandle());
        ASSERT_EQ(1, XmlDom_LoadFile(d.get(), path.c_str()));
        const ORQ::CFileStamp stamp = d->GetFileStamp();
        // The modification time lies in the future, so size and time alone cannot vouch for the
        // file, and the stamp also holds a digest of the bytes.
        ASSERT_TRUE(stamp.NeedsDigest());
        EXPECT_EQ(ORQ::CFileStamp::FILE_UNCHANGED, stamp.Compare(path));
        ASSERT_TRUE(kvdtest::WriteInTheSameTick(path, c.bytes));
        EXPECT_EQ(ORQ::CFileStamp::FILE_UNCHANGED, stamp.Compare(path)) << "the same bytes";
        std::string changed = c.bytes;
        ASSERT_LT(c.at, changed.size());
        // Flipping the lowest bit changes a byte but not the file's size, so only the digest can
        // tell the change.
        changed[c.at] ^= 0x01;
        ASSERT_TRUE(kvdtest::WriteInTheSameTick(path, changed));
        EXPECT_EQ(ORQ::CFileStamp::FILE_CHANGED, stamp.Compare(path));
    }
}

// A save stamps the file it wrote, in place of the one loaded; a save to another path stamps
// that file. A load or save that fails keeps the stamp of the file before.
TEST(XmlDomStamp, SaveStampsTheFileItWrote) {
    kvdtest::TempDir dir;
    const std::string path = dir.File("p.kvd");
    DomPtr fresh(XmlDom_GetHandle());
    // A fresh document has neither loaded nor saved a file, so its stamp is unknown.
    EXPECT_FALSE(fresh->GetFileStamp().IsKnown()) << "nothing loaded or saved";

    DomPtr d = Load(dir, "<r>old</r>");
    const ORQ::CFileStamp loaded = d->GetFileStamp();
    ASSERT_TRUE(loaded.IsKnown());
    EXPECT_EQ(ORQ::CFileStamp::FILE_UNCHANGED, loaded.Compare(path));
    ASSERT_EQ(1, d->SetNodeText("new"));
    ASSERT_EQ(0, XmlDom_SaveFile(d.get(), nullptr));
    // The save replaced the loaded file, so the stamp taken at the load now reports a change,
    // while the document's own stamp is now the save's.
    EXPECT_EQ(ORQ::CFileStamp::FILE_CHANGED, loaded.Compare(path)) << "replaced by the save";
    EXPECT_EQ(ORQ::CFileStamp::FILE_UNCHANGED, d->GetFileStamp().Compare(path))
        << "the save's own file";

    const std::string copy = dir.File("copy.kvd");
    // A save to another path moves the stamp to that file. Compared with it, the original path is
    // a different file and counts as changed.
    ASSERT_EQ(0, XmlDom_SaveFile(d.get(), copy.c_str()));
    EXPECT_EQ(ORQ::CFileStamp::FILE_UNCHANGED, d->GetFileStamp().Compare(copy));
    EXPECT_EQ(ORQ::CFileStamp::FILE_CHANGED, d->GetFileStamp().Compare(path));

    {
        // Four bytes are too few for the document, so the save fails with -200. Neither that
        // failure nor the failed load that follows moves the stamp.
        kvdtest::ScopedFileSizeLimit limit(4);
        EXPECT_EQ(-200, XmlDom_SaveFile(d.get(), copy.c_str()));
    }
    EXPECT_EQ(ORQ::CFileStamp::FILE_UNCHANGED, d->GetFileStamp().Compare(copy))
        << "a failed save keeps the stamp of the file it left";
    kvdtest::WriteFile(dir.File("bad.kvd"), "no xml");
    EXPECT_EQ(0, XmlDom_LoadFile(d.get(), dir.File("bad.kvd").c_str()));
    EXPECT_EQ(ORQ::CFileStamp::FILE_UNCHANGED, d->GetFileStamp().Compare(copy))
        << "a failed load keeps the stamp of the document's file";

    kvdtest::WriteFile(copy, "<r>another program's</r>");
    EXPECT_EQ(ORQ::CFileStamp::FILE_CHANGED, d->GetFileStamp().Compare(copy));
}

// The interface speaks the system's code page both ways, whatever the file's encoding.
TEST(XmlDomEncoding, InterfaceTextIsTheCodePageInAndOut) {
    kvdtest::TempDir dir;
    DomPtr d = Load(dir, "<r n=\"Gr\xC3\xBCn \xE2\x82\xAC\"><L\xC3\xA4nge \xC3\xB8=\"1\">"
                         "\xE2\x80\x9C"
                         "S\xC3\xBC"
                         "d\xE2\x80\x9D</L\xC3\xA4nge></r>");
    std::string text;
    ASSERT_TRUE(d->GetNodeAttributeText("n", text));
    EXPECT_EQ("Gr\xFCn \x80", text);
    ASSERT_EQ(1, d->MoveToFirstChildNode("L\xE4nge")) << "element names are code page text too";
    EXPECT_EQ("L\xE4nge", Name(d.get()));
    ASSERT_TRUE(d->GetNodeAttributeText("\xF8", text));
    EXPECT_EQ("1", text);
    ASSERT_TRUE(d->GetNodeText(text));
    EXPECT_EQ("\x93S\xFC"
              "d\x94",
              text);
    // Through the C getter the buffer also holds the attribute name, in the code page.
    char buffer[16] = "\xF8";
    int size = sizeof buffer;
    EXPECT_EQ(1, XmlDom_GetNodeAttributeText(d.get(), buffer, &size));
    EXPECT_STREQ("1", buffer);

    // Text handed in is code page text even where its bytes would make UTF-8.
    ASSERT_EQ(1, d->SetNodeText("\xC3\xA9 \x80"));
    ASSERT_EQ(1, d->SetNodeAttributeText("\xF8", "\xE9"));
    d->MoveToRootNode();
    ASSERT_EQ(1, d->AppendChildNode("Stra\xDF"
                                    "e"));
    ASSERT_EQ(1, d->AppendTextChildNode("\x9C"));
    ASSERT_EQ(1, d->AppendComment("\xA9"));
    // Every byte handed in is one code page character, so a pair of input bytes that would form a
    // UTF-8 sequence is written as two characters, each in its own UTF-8 form.
    EXPECT_EQ("<r n=\"Gr\xC3\xBCn \xE2\x82\xAC\"><L\xC3\xA4nge \xC3\xB8=\"\xC3\xA9\">"
              "\xC3\x83\xC2\xA9 \xE2\x82\xAC</L\xC3\xA4nge><Stra\xC3\x9F"
              "e>\xC5\x93<!--\xC2\xA9-->"
              "</Stra\xC3\x9F"
              "e></r>\n",
              Saved(d.get()));
    d->MoveToRootNode();
    EXPECT_EQ(1, d->MoveToFirstChildNode("Stra\xDF"
                                         "e"));
    EXPECT_EQ(1, d->MoveToParentNode("r"));

    // A new document converts its comment and root name the same way.
    DomPtr fresh(XmlDom_GetHandle());
    EXPECT_EQ(1, XmlDom_InitializeNewXmlFile(fresh.get(), "\xA9 Brenwick", "Gr\xFCn"));
    EXPECT_EQ("<?xml version='1.0'?>\n<Gr\xC3\xBCn><!--\xC2\xA9 Brenwick--></Gr\xC3\xBCn>\n",
              Saved(fresh.get()));
}

// A character the code page lacks reads as '?'; a caller that writes back what it read keeps
// it, one that writes something else replaces it.
TEST(XmlDomEncoding, CharactersTheCodePageLacksSurviveBeingWrittenBack) {
    // A character the code page lacks reads as '?'. Setting the very text that was read keeps the
    // file's character, and setting m to its own value changes nothing; setting different text
    // writes it as given.
    kvdtest::TempDir dir;
    DomPtr d = Load(dir, "<r n=\"\xCE\xA9-1\" m=\"a\">\xE2\x88\x9A 2</r>");
    std::string text;
    ASSERT_TRUE(d->GetNodeAttributeText("n", text));
    EXPECT_EQ("?-1", text);
    ASSERT_TRUE(d->GetNodeText(text));
    EXPECT_EQ("? 2", text);
    EXPECT_EQ(1, d->SetNodeAttributeText("n", "?-1"));
    EXPECT_EQ(1, d->SetNodeText("? 2"));
    EXPECT_EQ(1, d->SetNodeAttributeText("m", "a"));
    EXPECT_EQ("<r n=\"\xCE\xA9-1\" m=\"a\">\xE2\x88\x9A 2</r>\n", Saved(d.get()));
    EXPECT_EQ(1, d->SetNodeAttributeText("n", "?-2"));
    EXPECT_EQ(1, d->SetNodeText("? 3"));
    EXPECT_EQ("<r n=\"?-2\" m=\"a\">? 3</r>\n", Saved(d.get()));
}

// A file declaring code page 1252 saves back to the same bytes. The reference to a character the
// code page lacks reads as '?' but is written out as the reference again.
TEST(XmlDomEncoding, Cp1252FilesRoundTripByteForByte) {
    kvdtest::TempDir dir;
    const std::string bytes = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
                              "<r n=\"Caf\xE9\">\x80 5 \x93q\x94 &#937;</r>\n";
    DomPtr d = Load(dir, bytes);
    std::string text, attr;
    ASSERT_TRUE(d->GetNodeText(text));
    EXPECT_EQ("\x80 5 \x93q\x94 ?", text);
    ASSERT_TRUE(d->GetNodeAttributeText("n", attr));
    EXPECT_EQ("Caf\xE9", attr);
    ASSERT_EQ(0, XmlDom_SaveFile(d.get(), nullptr));
    EXPECT_EQ(bytes, kvdtest::ReadFile(dir.File("p.kvd")))
        << "a character the code page lacks stays a character reference";
    // The five bytes the code page leaves undefined are no characters to outside readers: they
    // are written as references.
    ASSERT_EQ(1, d->SetNodeText("\x81\x8D\x8F\x90\x9D \x9F"));
    // The five undefined bytes are written as references to their own byte values (0x81 as
    // &#129;), while 0x9F is a defined character and stays a single byte.
    EXPECT_NE(std::string::npos,
              Saved(d.get()).find("<r n=\"Caf\xE9\">&#129;&#141;&#143;&#144;&#157; \x9F</r>"));
}

// ISO-8859-1 lacks the code page's characters 0x80 to 0x9F: a file that declares it is written
// in it, with references for the rest. Bytes 0x80 to 0x9F in such a file are read as the code
// page's characters, as files written on Windows mean them.
TEST(XmlDomEncoding, Iso88591FilesAreWrittenInIso88591) {
    // The reference in the attribute reads as code page byte 0x80. A save writes the unchanged
    // file back exactly.
    kvdtest::TempDir dir;
    const std::string bytes = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                              "<r n=\"&#8364; 5\">Caf\xE9 &#339;</r>\n";
    DomPtr d = Load(dir, bytes);
    std::string text;
    ASSERT_TRUE(d->GetNodeAttributeText("n", text));
    EXPECT_EQ("\x80 5", text);
    ASSERT_TRUE(d->GetNodeText(text));
    EXPECT_EQ("Caf\xE9 \x9C", text);
    ASSERT_EQ(0, XmlDom_SaveFile(d.get(), nullptr));
    EXPECT_EQ(bytes, kvdtest::ReadFile(dir.File("p.kvd")))
        << "a load and save keeps the euro sign a reference";

    // Code page bytes from 0x80 to 0x9F are written as references to their characters, the
    // undefined 0x81 as &#129;, and 0xFF, which ISO-8859-1 holds, as its own byte.
    ASSERT_EQ(1, d->SetNodeText("\x80\x9C\x84\x96\x81 \xFF"));
    ASSERT_EQ(1, d->SetNodeAttributeText("n", "\x85"));
    EXPECT_NE(std::string::npos,
              Saved(d.get()).find("<r n=\"&#8230;\">&#8364;&#339;&#8222;&#8211;&#129; \xFF</r>"));

    // A raw 0x80 byte in an ISO-8859-1 file is read as the code page character and written back as
    // a reference. The declared encoding name keeps its lower case.
    d = Load(dir, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><r>\x80</r>", "w.kvd");
    ASSERT_TRUE(d->GetNodeText(text));
    EXPECT_EQ("\x80", text);
    ASSERT_EQ(0, XmlDom_SaveFile(d.get(), nullptr));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<r>&#8364;</r>\n",
              kvdtest::ReadFile(dir.File("w.kvd")));

    // A US-ASCII file cannot hold byte 0xE9, so it is written as &#233; (0xE9 is 233).
    d = Load(dir, "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><r>\xE9</r>", "a.kvd");
    ASSERT_EQ(0, XmlDom_SaveFile(d.get(), nullptr));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n<r>&#233;</r>\n",
              kvdtest::ReadFile(dir.File("a.kvd")));
}

// Encodings the library does not know itself are written through iconv, with references for
// what they lack, instead of failing the save.
TEST(XmlDomEncoding, OtherEncodingsTakeReferencesForWhatTheyLack) {
    // iconv's KOI8-R keeps the file's own letters as bytes, while code page characters the
    // encoding lacks go out as references.
    kvdtest::TempDir dir;
    DomPtr d = Load(dir, "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><r>\xF4\xC5</r>");
    std::string text;
    ASSERT_TRUE(d->GetNodeText(text));
    EXPECT_EQ("??", text) << "Cyrillic letters are not in the code page";
    ASSERT_EQ(1, d->SetNodeAttributeText("n", "caf\xE9 \x80"));
    ASSERT_EQ(0, XmlDom_SaveFile(d.get(), nullptr));
    EXPECT_EQ(
        "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>\n<r n=\"caf&#233; &#8364;\">\xF4\xC5</r>\n",
        kvdtest::ReadFile(dir.File("p.kvd")));
}

// Without a declaration the file is UTF-8. A byte that forms no valid sequence is read as a code
// page character, and both characters come back out as UTF-8.
TEST(XmlDomEncoding, StrayCp1252BytesInUtf8FilesAreRead) {
    kvdtest::TempDir dir;
    DomPtr d = Load(dir, "<r>Caf\xE9 \xC3\xA9</r>");
    std::string text;
    ASSERT_TRUE(d->GetNodeText(text));
    EXPECT_EQ("Caf\xE9 \xE9", text);
    // Written back as UTF-8 characters, never as references.
    EXPECT_EQ("<r>Caf\xC3\xA9 \xC3\xA9</r>\n", Saved(d.get()));
    // Control characters cannot be kept in XML.
    ASSERT_EQ(1, d->SetNodeText("\xB0"
                                "C\x01"));
    // Control byte 0x01 cannot stand in XML, so it reads back as '?'.
    ASSERT_TRUE(d->GetNodeText(text));
    EXPECT_EQ("\xB0"
              "C?",
              text);
}

// Files far larger than a read: characters that straddle two reads, stray code page 1252
// bytes beside them and blank text everywhere are read as they are in a small file.
TEST(XmlDomEncoding, LargeFilesReadAsAWhole) {
    kvdtest::TempDir dir;
    // Thirteen bytes, repeated a varying number of times: somewhere each kind of sequence is
    // cut by the end of a read at each of its bytes.
    const std::string piece = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\xE9 b";
    // Matches piece, except that piece's stray byte, which forms no sequence, is written back in
    // UTF-8 as two bytes.
    const std::string read = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\xC3\xA9 b";
    std::string bytes = "<?xml version=\"1.0\"?>\n<r>\n";
    std::string expected = "<?xml version=\"1.0\"?>\n<r>";
    // Element i repeats piece 1 + i % 50 times, giving text from 13 to 650 bytes, so the ends of
    // reads fall on every offset within the sequences. The blank "\n  " between elements is left
    // out of the expected output.
    for (int i = 0; i < 400; ++i) {
        std::string text, textRead;
        for (int k = 0; k <= i % 50; ++k) {
            text += piece;
            textRead += read;
        }
        bytes += "  <t n=\"" + piece + "\">" + text + "</t>\n";
        expected += "<t n=\"" + read + "\">" + textRead + "</t>";
    }
    bytes += "</r>\n";
    expected += "</r>\n";
    ASSERT_GT(bytes.size(), 100000u);
    DomPtr d = Load(dir, bytes);
    EXPECT_EQ(expected, Saved(d.get()));

    // Code page 1252 with the encoding named far into a long declaration: every byte is read
    // as the code page's character and written back as the same byte (the five undefined
    // bytes as references).
    std::string all, allWritten;
    // Every byte from 0x20 up, without the markup characters. In the written form, the five bytes
    // the code page leaves undefined become references.
    for (int c = 0x20; c < 0x100; ++c) {
        if (c == '<' || c == '&' || c == '>')
            continue;
        all += static_cast<char>(c);
        if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D)
            allWritten += "&#" + std::to_string(c) + ";";
        else
            allWritten += static_cast<char>(c);
    }
    // 70000 blanks inside the declaration put the encoding name far past the start of the file.
    const std::string head =
        "<?xml version=\"1.0\"" + std::string(70000, ' ') + "encoding=\"windows-1252\"?>\n<r>";
    std::string cp1252 = head, cp1252Written = head;
    for (int i = 0; i < 1000; ++i) {
        // substr(i % 7) starts each element 0 to 6 bytes further into the characters, so the block
        // ends fall in different places. The trailing C3 A9 bytes are two code page letters here.
        cp1252 += "<t>" + all.substr(i % 7) + "\xC3\xA9</t>";
        cp1252Written += "<t>" + allWritten.substr(i % 7) + "\xC3\xA9</t>";
    }
    cp1252 += "</r>\n";
    cp1252Written += "</r>\n";
    d = Load(dir, cp1252, "w.kvd");
    ASSERT_EQ(1, d->MoveToFirstChildNode("t"));
    std::string text;
    ASSERT_TRUE(d->GetNodeText(text));
    EXPECT_EQ(all + "\xC3\xA9", text) << "the bytes C3 A9 are two letters here, not one sequence";
    ASSERT_EQ(0, XmlDom_SaveFile(d.get(), nullptr));
    EXPECT_TRUE(kvdtest::ReadFile(dir.File("w.kvd")) == cp1252Written);
}

// UTF-16 is recognised from the first bytes without a byte order mark too, whatever characters
// follow.
TEST(XmlDomEncoding, Utf16WithoutByteOrderMark) {
    kvdtest::TempDir dir;
    DomPtr d = Load(dir, Utf16Le(u"<?xml version=\"1.0\"?><r>Caf\u00E9 \u20AC</r>"));
    std::string text;
    ASSERT_TRUE(d->GetNodeText(text));
    EXPECT_EQ("Caf\xE9 \x80", text);
}

// Every file the library saves is read by outside parsers with the names the library reads.
TEST(XmlDomEncoding, OutsideParsersReadWhatTheLibraryWrites) {
    // One row per declared encoding. The UTF-16 row is written with the byte order mark FF FE
    // followed by little-endian text.
    struct Row {
        const char *name;
        std::string head; // the file's first bytes before the root element
        bool utf16;
    };
    const Row rows[] = {
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>", false},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", false},
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", false},
        {"UTF-8 with byte order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?>", false},
        {"no declaration", "", false},
        {"US-ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>", false},
        {"UTF-16", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>", true},
    };
    // Every character of the code page, in names of lines.
    std::vector<std::string> names = {"GR\xDCN \x80",
                                      "S\xFC"
                                      "d",
                                      "L\xE4",
                                      "\x84"
                                      "a\x93\x96",
                                      "&<>\"'"};
    // One name holds every byte from 0x20 to 0xFF, markup characters and undefined bytes included.
    std::string every;
    for (int c = 0x20; c < 0x100; ++c)
        every += static_cast<char>(c);
    names.push_back(every);
    kvdtest::TempDir dir;
    std::vector<std::string> paths;
    std::vector<std::vector<std::string>> ownNames;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Files are named p0.kvd, p1.kvd and so on, in row order.
        const std::string file = "p" + std::to_string(paths.size()) + ".kvd";
        const std::u16string head(row.head.begin(), row.head.end());
        DomPtr d = Load(dir,
                        row.utf16 ? "\xFF\xFE" + Utf16Le(head + u"<ORQ_KVD><Data/></ORQ_KVD>")
                                  : row.head + "<ORQ_KVD><Data/></ORQ_KVD>",
                        file.c_str());
        ASSERT_EQ(1, d->MoveToFirstChildNode("Data"));
        // AppendChildNode leaves the cursor on the new Line, so each round sets the name on that
        // Line and climbs back to Data.
        for (const std::string &name : names) {
            ASSERT_EQ(1, d->AppendChildNode("Line"));
            ASSERT_EQ(1, d->SetNodeAttributeText("name", name.c_str()));
            ASSERT_EQ(1, d->MoveToParentNode(nullptr));
        }
        ASSERT_EQ(0, XmlDom_SaveFile(d.get(), nullptr));
        paths.push_back(dir.File(file));

        // The library rereads its own file, collecting each Line's name in order for the
        // comparison below.
        DomPtr again(XmlDom_GetHandle());
        ASSERT_EQ(1, XmlDom_LoadFile(again.get(), paths.back().c_str()));
        ownNames.emplace_back();
        ASSERT_EQ(1, again->MoveToFirstChildNode("Data"));
        for (int ok = again->MoveToFirstChildNode("Line"); ok;
             ok = again->MoveToNextSiblingNode("Line")) {
            std::string value;
            ASSERT_TRUE(again->GetNodeAttributeText("name", value));
            ownNames.back().push_back(value);
        }
    }
    std::string messages;
    // The helpers run the outside parsers over every saved file; each outside value must equal the
    // name converted from code page to UTF-8.
    EXPECT_TRUE(kvdtest::XmllintAccepts(paths, messages)) << messages;
    std::vector<std::vector<std::string>> outside;
    ASSERT_TRUE(kvdtest::ElementTreeValues(paths, "Line", "name", outside, messages)) << messages;
    for (size_t r = 0; r < paths.size(); ++r) {
        SCOPED_TRACE(rows[r].name);
        ASSERT_EQ(names.size(), ownNames[r].size());
        ASSERT_EQ(names.size(), outside[r].size());
        for (size_t i = 0; i < names.size(); ++i) {
            // The undefined code page bytes and characters beyond ASCII and Latin-1 are
            // written as references, so each reader sees the very character handed in.
            EXPECT_EQ(names[i], ownNames[r][i]) << i;
            EXPECT_EQ(kvdtest::Cp1252AsUtf8(names[i]), outside[r][i]) << i;
        }
    }
}

// The version record is copied into the buffer. The call returns 0 when the whole record fits, and
// nonzero when it is cut short, in which case an 8-byte buffer still ends in a null after 7
// characters. A size of 0 or a null buffer returns -1.
TEST(XmlDomVersion, RecordIsAlwaysTerminated) {
    char big[128];
    EXPECT_EQ(0, XmlDom_GetVerStr(big, sizeof big));
    EXPECT_EQ(0, std::strncmp(big, "XMLDOM\t1.1.0.0\tVersion 1 Release 1\t2005-02-07\t", 46));
    char small[8];
    std::memset(small, 'x', sizeof small);
    EXPECT_NE(0, XmlDom_GetVerStr(small, sizeof small));
    EXPECT_STREQ("XMLDOM\t", small);
    EXPECT_EQ(-1, XmlDom_GetVerStr(small, 0));
    EXPECT_EQ(-1, XmlDom_GetVerStr(nullptr, 10));
}
