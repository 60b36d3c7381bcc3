/*
 * Tests for creating and opening projects through CProjectLoader's static functions. Each test
 * builds a CaptureSink that collects every message shown, a temporary folder, a CKvdGprDataFiles
 * holder and a CMapperSettings object; the loader fills the holder and settings together, and the
 * test then checks the messages, the holder's path or file, the settings and the bytes on disk.
 * The last test loads a fuzz reproducer, saves it, reloads that save and saves again, and compares
 * the two written files.
 */
#include "KVD_Edit/app/document/ProjectLoader.h"
#include "KVD3/KVDXmlFile.h"
#include "KVD3/KvdDataBlockInterface.h"
#include "KVD_Edit/app/document/KvdGprDataFiles.h"
#include "KVD_Edit/app/document/MapperSettings.h"
#include "KVD_Edit/app/shell/INIAccess.h"
#include "tests/KVD_Edit/app/document/DocumentFixtures.h"

#include <gtest/gtest.h>

#include <regex>

namespace {
// The identity handed to CreateFromTemplate; its three values reappear as the name, version and
// DIP attributes of the CreatedBy record matched below.
const SProgramIdentity kId{"KVD_Edit", "4.1.1.0", "DIP 1-0093-4110"};
}

TEST(ProjectLoader, NewProjectFromTheTemplate) {
    kvdtest::CaptureSink sink;
    kvdtest::TempDir dir;
    INIAccess ini;
    ini.Initialize(dir.File("KVDGridView.ini"), false);
    const std::string config =
        "1,1,2,5,1,7,1,1,2,\", \",\"Lat: \",\"Long: \",\"E: \",\"N: \",\"Z: \"";
    // The new project must take this GPS configuration from the INI file, compared verbatim after
    // creation.
    ini.WriteIni("GENERAL", "GPSConfiguration", config);

    CKvdGprDataFiles holder;
    CMapperSettings settings;
    const std::string path = dir.File("new.kvd");
    ASSERT_TRUE(CProjectLoader::CreateFromTemplate(holder, settings, doctest::TemplatePath(), path,
                                                   &ini, kId))
        << sink.AllTexts();
    // A successful creation shows no message at all.
    EXPECT_TRUE(sink.Messages().empty()) << sink.AllTexts();
    EXPECT_EQ(holder.GetFilePathName(), path);
    EXPECT_EQ(settings.GPSConfiguration, config);
    EXPECT_EQ(settings.LocalWorld.Ellipsoid, 7);
    const std::string text = kvdtest::ReadFile(path);
    std::smatch m;
    // Date and time depend on when the test runs, so only their digit shapes are matched; the Data
    // version and identity are exact.
    ASSERT_TRUE(std::regex_search(
        text, m,
        std::regex("<Data version=\"1.2.0\"><CreatedBy name=\"KVD_Edit\" version=\"4.1.1.0\" "
                   "DIP=\"DIP 1-0093-4110\" date=\"\\d{4}-\\d{2}-\\d{2}\" "
                   "time=\"\\d{2}:\\d{2}:\\d{2}\"/>")))
        << text;
    // The template stays as shipped.
    EXPECT_EQ(kvdtest::ReadFile(doctest::TemplatePath()).find("CreatedBy"), std::string::npos);
}

TEST(ProjectLoader, NewProjectFailures) {
    kvdtest::CaptureSink sink;
    kvdtest::TempDir dir;
    CKvdGprDataFiles holder;
    CMapperSettings settings;
    // The folder is empty, so this template path cannot be loaded.
    const std::string missing = dir.File("BlankTemplate.kvd");
    EXPECT_FALSE(CProjectLoader::CreateFromTemplate(holder, settings, missing, dir.File("n.kvd"),
                                                    nullptr, kId));
    // Checked first because back() on an empty vector is undefined.
    ASSERT_FALSE(sink.Messages().empty());
    EXPECT_EQ(sink.Messages().back().text,
              "An error occured while creating new KVD file.\nUnable to load KVD template:\n" +
                  missing + "\nOperation aborted.\nReinstalling application may fix this problem.");

    sink.Clear();
    // The parent folders do not exist, so the system's reason "No such file or directory" ends the
    // message.
    const std::string bad = dir.File("no/such/n.kvd");
    EXPECT_FALSE(CProjectLoader::CreateFromTemplate(holder, settings, doctest::TemplatePath(), bad,
                                                    nullptr, kId));
    // Unlike the missing template, this failure shows exactly one message.
    ASSERT_EQ(sink.Messages().size(), 1u);
    EXPECT_EQ(sink.Messages()[0].text,
              "An error occured while creating new KVD file.\nUnable to create KVD file:\n" + bad +
                  "\nOperation aborted.\nNo such file or directory\n");
    // A failed creation leaves the holder with no file.
    EXPECT_EQ(holder.GetKvdXmlFile(), nullptr);
}

TEST(ProjectLoader, OpenReadsSettingsAndReportsFailures) {
    kvdtest::CaptureSink sink;
    kvdtest::TempDir dir;
    kvdtest::WriteFile(dir.File("text.kvd"), "this is not XML");
    CKvdGprDataFiles holder;
    CMapperSettings settings;
    EXPECT_FALSE(CProjectLoader::Open(holder, settings, dir.File("text.kvd"), false));
    // A file that is not XML gives two messages: the error, then a hint shown with only an OK
    // button.
    ASSERT_EQ(sink.Messages().size(), 2u) << sink.AllTexts();
    EXPECT_EQ(sink.Messages()[0].text, "Failed to load file:\n" + dir.File("text.kvd") +
                                           "\nFile does not appear to be in XML format.\n"
                                           "Operation aborted.");
    EXPECT_EQ(sink.Messages()[1].text,
              "Creating a new KVD file and importing lines manually\nmay resolve this problem.");
    EXPECT_EQ(sink.Messages()[1].style, unsigned(ORQ::MB_OK | ORQ::MB_ICONINFORMATION));
    EXPECT_EQ(holder.GetKvdXmlFile(), nullptr);

    sink.Clear();
    kvdtest::WriteFile(dir.File("p.kvd"), doctest::AuthoredProject("KVD_Edit"));
    ASSERT_TRUE(CProjectLoader::Open(holder, settings, dir.File("p.kvd"), false));
    EXPECT_EQ(settings.LocalWorld.EnableGPS, 2);
    // Opening the same file with the last argument true gives EnableGPS 3 instead of 2.
    ASSERT_TRUE(CProjectLoader::Open(holder, settings, dir.File("p.kvd"), true));
    EXPECT_EQ(settings.LocalWorld.EnableGPS, 3);
    EXPECT_TRUE(sink.Messages().empty()) << sink.AllTexts();
}

// The fuzz target's reproducer, each line with a position no survey has ("1e300", "nan", "abc",
// "-inf", thirty digits): it opens with no line placed, and saves, and saves again once reopened,
// the texts the file held.
TEST(ProjectLoader, PositionsBeyondTheRangeOpenAndSaveAsHeld) {
    kvdtest::CaptureSink sink;
    kvdtest::TempDir dir;
    const std::string path = dir.File("project.kvd");
    // The fuzz file is copied into the temporary folder, so the saves below never touch the
    // checked-in data.
    kvdtest::WriteFile(
        path, kvdtest::ReadFile(KVD_TEST_DATA_DIR "/fuzz/project-positions-beyond-range.kvd"));
    CKvdGprDataFiles holder;
    CMapperSettings settings;
    ASSERT_TRUE(CProjectLoader::Open(holder, settings, path, false)) << sink.AllTexts();
    const ORQ::CKvdDataBlockInterface_V110 *block = holder.GetDataBlockInterface();
    ASSERT_EQ(4, block->GetNumLines(-1, LT_ANY));
    for (int i = 0; i < 4; ++i) {
        ORQ::CKvdDataBlockInterface::SLineInfo line;
        // GetLineInfo returns 1 for each line found; every line must load without a placement.
        ASSERT_EQ(1, block->GetLineInfo(&line, i, LT_ANY, -1, 1));
        EXPECT_FALSE(line.placed) << line.name;
    }
    // SaveKvdXmlFile reports success as 0, while LoadKvdXmlFile reports it as 1.
    ASSERT_EQ(0, holder.SaveKvdXmlFile(dir.File("first.kvd").c_str()));
    const std::string first = kvdtest::ReadFile(dir.File("first.kvd"));
    // Each out-of-range position text is written back unchanged, not as a converted number.
    for (const char *held : {"Y=\"1e300\"", "X=\"nan\"", "X=\"abc\"", "X=\"-inf\""})
        EXPECT_NE(std::string::npos, first.find(held)) << held << " is written back";
    CKvdGprDataFiles reloaded;
    ASSERT_EQ(1, reloaded.LoadKvdXmlFile(dir.File("first.kvd").c_str()));
    ASSERT_EQ(0, reloaded.SaveKvdXmlFile(dir.File("second.kvd").c_str()));
    // Save, reload and save again give identical bytes, so the held texts survive a full round
    // trip.
    EXPECT_EQ(first, kvdtest::ReadFile(dir.File("second.kvd")));
}
