// The proof that a line's two files, found and read through the listings of their folders, are
// one write's pair without a look at either file.
#include "orq_utils/storage/ListedPair.h"

#include "orq_utils/storage/FolderListing.h"
#include "orq_utils/storage/ReplacementRecord.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

using kvdtest::TempDir;
using kvdtest::WriteFile;
using ORQ::CFolderListing;
using ORQ::CListedPair;

// What may happen in the line's folders around the listings, and whether the proof still holds:
// any new name in either folder, or a record of the line standing at the listing, ends it.
TEST(ListedPair, HoldsOnlyWhileNoWriteOfTheLineCanHaveComeBetween) {
    const struct {
        const char *name;
        bool traceElsewhere;                         // the trace file in a folder of its own
        void (*before)(const std::string &hdFolder); // before the listings are read
        void (*after)(const std::string &hdFolder, const std::string &dt1Folder); // after
        bool holds;
    } rows[] = {
        {"nothing written", false, [](const std::string &) {},
         [](const std::string &, const std::string &) {}, true},
        {"both files in folders of their own, nothing written", true, [](const std::string &) {},
         [](const std::string &, const std::string &) {}, true},
        {"the header renamed over", false, [](const std::string &) {},
         [](const std::string &hd, const std::string &) {
             WriteFile(hd + "/.L1.hd.tmp", "new");
             std::rename((hd + "/.L1.hd.tmp").c_str(), (hd + "/L1.hd").c_str());
         },
         false},
        {"the trace file's own folder given a new name", true, [](const std::string &) {},
         [](const std::string &, const std::string &dt1) { WriteFile(dt1 + "/.x", "x"); }, false},
        {"a record of the line standing at the listing", false,
         [](const std::string &hd) {
             WriteFile(ORQ::ReplacementRecordPath(hd + "/L1.hd"), "record");
         },
         [](const std::string &, const std::string &) {}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string dt1Folder = row.traceElsewhere ? dir.File("traces") : dir.Path();
        if (row.traceElsewhere) {
            ASSERT_EQ(::mkdir(dt1Folder.c_str(), 0755), 0);
        }
        WriteFile(dir.File("L1.hd"), "hd");
        WriteFile(dt1Folder + "/L1.dt1", "dt1");
        row.before(dir.Path());
        // Past the clock's step of the last change (a few milliseconds on this disk).
        ::usleep(50000);
        auto hdListing = std::make_shared<const CFolderListing>(dir.Path());
        auto dt1Listing =
            row.traceElsewhere ? std::make_shared<const CFolderListing>(dt1Folder) : hdListing;
        const CListedPair listed(dir.File("L1.hd"), hdListing, dt1Listing);
        row.after(dir.Path(), dt1Folder);
        EXPECT_EQ(listed.Holds(), row.holds);
    }
    EXPECT_FALSE(CListedPair().Holds()) << "no listings prove nothing";
}
