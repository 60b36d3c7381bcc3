// Settings writers stopped by SIGKILL part-way through their writes: the INI file, the
// registry and profile stores and the font file stay byte-identical, nothing is left beside.
#include "tests/support/KilledSave.h"
#include "KVD_Edit/platform/IniFile.h"
#include "KVD_Edit/platform/LogFont.h"
#include "KVD_Edit/platform/RegistryStore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using kvdtest::KilledSaveLeavesFolderAsItWas;
using kvdtest::ReadFile;

namespace {

// An INI text long enough to be cut part-way.
std::string LongIni() {
    // Twenty sections of ten keys each, CRLF-ended; KEYk of SECTIONs holds "value " and s*10+k, so
    // SECTION19's KEY8 holds "value 198", which the random-kill test reads back.
    std::string text;
    for (int s = 0; s < 20; ++s) {
        text += "[SECTION" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 10; ++k)
            text += "KEY" + std::to_string(k) + "=value " + std::to_string(s * 10 + k) + "\r\n";
    }
    return text;
}

} // namespace

// Four stores are filled before any faulted write, and each is then written part-way under
// injected faults. After the killed attempts the folder must match, and the same write run without
// faults must then change its file, which shows the attempts were real writes.
TEST(KilledSave, SettingsWritersLeaveTheirOldFiles) {
    kvdtest::TempDir dir;
    const std::string ini = dir.File("KVD_Edit.ini");
    kvdtest::WriteFile(ini, LongIni());
    CRegistryStore registry(dir.File("registry.ini"));
    ASSERT_TRUE(registry.CreateKey("Software\\Brenwick, Inc.\\KVD_Edit"));
    ASSERT_TRUE(registry.CreateKey("Software\\Brenwick, Inc.\\KVD_Edit\\Recent"));
    ASSERT_TRUE(registry.SetValue("Software\\Brenwick, Inc.\\KVD_Edit", "first", "1"));
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(registry.SetValue("Software\\Brenwick, Inc.\\KVD_Edit\\Recent",
                                      "File" + std::to_string(i), "/some/project.kvd"));
    CAppProfile profile(dir.File("profile.ini"));
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(profile.WriteProfileInt("Settings", "Value" + std::to_string(i), i));
    SLogFont font;
    font.lfHeight = -12;
    font.lfFaceName = "Sans";
    ASSERT_TRUE(WriteLogFontFile(dir.File("Font.dat"), font));

    struct Row {
        const char *name;
        const char *file;
        kvdtest::FaultedSave save;
    };
    // Only the weight differs from the saved font, so a full write of bold changes Font.dat's
    // bytes.
    SLogFont bold = font;
    bold.lfWeight = 700;
    using Faults = const ORQ::SWriteFaults &;
    const Row rows[] = {
        {"INI value", "KVD_Edit.ini",
         [&](Faults faults) {
             return CIniFile::WriteString(ini, "SECTION3", "KEY4", "new", faults);
         }},
        {"registry value", "registry.ini",
         [&](Faults faults) {
             // The registry and profile stores take their faults through SetWriteFaults before the
             // write; the INI and font writers take them as an argument.
             registry.SetWriteFaults(faults);
             return registry.SetValue("Software\\Brenwick, Inc.\\KVD_Edit", "first", "2");
         }},
        {"profile value", "profile.ini",
         [&](Faults faults) {
             profile.SetWriteFaults(faults);
             return profile.WriteProfileString("Settings", "Value7", "seven");
         }},
        {"font file", "Font.dat",
         [&](Faults faults) { return WriteLogFontFile(dir.File("Font.dat"), bold, faults); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(KilledSaveLeavesFolderAsItWas(dir.Path(), row.save, 20, row.file));
        const std::string old = ReadFile(dir.File(row.file));
        // An empty fault set lets the write finish; for the registry and profile rows it also
        // replaces the faults their store kept from the killed attempts.
        ASSERT_TRUE(row.save({})) << "the same write run to its end";
        EXPECT_NE(ReadFile(dir.File(row.file)), old);
    }
}

// A child writes INI values over and over and is killed at random moments: the file always
// reads whole, and the next write leaves no temporary beside it.
TEST(KilledSave, IniWritesKilledAtRandomLeaveAWholeFileAndNoTemporaries) {
    kvdtest::TempDir dir;
    const std::string ini = dir.File("KVDGridView.ini");
    kvdtest::WriteFile(ini, LongIni());
    // Never returns: it keeps rewriting one key until the child running it is killed.
    auto loop = [&] {
        for (int i = 0;; ++i)
            CIniFile::WriteString(ini, "SECTION19", "KEY9", "value " + std::to_string(i));
    };
    // The loop only writes KEY9 of SECTION19, so KEY8 still reading its first value shows the file
    // was read through its last section. A further write must then succeed and leave nothing
    // beside the file.
    auto check = [&](int kill) -> std::string {
        if (CIniFile::ReadString(ini, "SECTION19", "KEY8", "") != "value 198")
            return "the file is not whole";
        if (!CIniFile::WriteString(ini, "SECTION0", "KEY0", "after kill " + std::to_string(kill)))
            return "the next write failed";
        return kvdtest::DescribeLeftovers(dir.Path());
    };
    // The check runs after each kill, and what it reports is gathered in run.failures.
    const kvdtest::SRandomKills run = kvdtest::KillAtRandomMoments(loop, check, 120, 8000, 55);
    EXPECT_TRUE(run.failures.empty()) << testing::PrintToString(run.failures);
    EXPECT_GE(run.kills, 100);
}
