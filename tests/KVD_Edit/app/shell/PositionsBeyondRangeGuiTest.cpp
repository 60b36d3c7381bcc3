#include "KVD_Edit/planview/PlanMap.h"
#include "KVD_Edit/planview/PlanViewWindow.h"
#include "tests/support/gui/DemoProgram.h"
#include "tests/support/gui/GuiHarness.h"
#include "tests/support/gui/OpenProject.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <tuple>

using namespace kvdtest;
using namespace kvdtest::gui;

namespace {

// The plan view's picture of a project as it opens, the device rows of local y = 3, 5 and 7 m
// (the demo's X01, X02, X03), the messages of the open and what went to stderr meanwhile.
struct SOpened {
    wxImage picture;
    std::vector<int> rows;
    std::string messages, errorOutput;
    size_t messageCount = 0;
};

SOpened Open(const std::string &path, const std::string &name) {
    SOpened opened;
    Sink().Clear();
    std::fflush(stderr);
    const int saved = dup(2), file = open((path + ".err").c_str(), O_WRONLY | O_CREAT, 0600);
    dup2(file, 2);
    SOpenProject project = OpenProject(path);
    if (project.window) {
        opened.picture = project.window->Snapshot().ConvertToImage();
        SaveArtifact(opened.picture, name);
        const CPlanViewController &c = project.window->Controller();
        const ORQ::SRectMeasure e = MapRectToMeasure(c.GetPlot(), c.GetScale());
        const RECT &d = c.GetDevicePlot();
        for (double y : {3.0, 5.0, 7.0})
            opened.rows.push_back(
                int(std::lround(PlanInterpolate(y, e.top, e.bottom, d.top, d.bottom))));
    }
    opened.messages = Sink().AllTexts();
    opened.messageCount = Sink().Messages().size();
    CloseProject(project);
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(file);
    opened.errorOutput = ReadFile(path + ".err");
    return opened;
}

// The demo with X01 at Y "1e300", X02 at X "nan" and X03 at X "abc": one list of load errors
// names the three and nothing goes to stderr; the plan view differs from the untouched demo's
// only in the rows of the three (their lines and fiducial labels are gone; X02's GPS track, a
// position of its own, stays).
TEST(PositionsBeyondRange, OpenNamesTheLinesAndDrawsTheOthers) {
    App();
    TempDir data;
    const std::string demo = WriteDemo(data.File("demo"));
    ASSERT_FALSE(demo.empty()) << "the demo tool failed";
    std::string spoiled = ReadFile(demo);
    for (const auto &[line, attribute, value] :
         {std::tuple{"X01", "Y=\"", "1e300"}, {"X02", "X=\"", "nan"}, {"X03", "X=\"", "abc"}}) {
        const size_t at = spoiled.find(attribute, spoiled.find(std::string("name=\"") + line)) + 3;
        spoiled.replace(at, spoiled.find('"', at) - at, value);
    }
    WriteFile(data.File("demo/spoiled.kvd"), spoiled);

    const SOpened expected = Open(demo, "PositionsBeyondRange_Demo");
    const SOpened shown = Open(data.File("demo/spoiled.kvd"), "PositionsBeyondRange_Spoiled");
    EXPECT_EQ(0u, expected.messageCount) << expected.messages;
    EXPECT_EQ(1u, shown.messageCount) << shown.messages;
    for (const char *line : {"X01", "X02", "X03"})
        EXPECT_NE(std::string::npos, shown.messages.find(line)) << line << " in " << shown.messages;
    EXPECT_EQ("", shown.errorOutput);
    ASSERT_EQ(expected.picture.GetSize(), shown.picture.GetSize());
    ASSERT_EQ(expected.rows, shown.rows) << "the same scale";
    int inRows = 0, elsewhere = 0;
    const unsigned char *p = shown.picture.GetData(), *q = expected.picture.GetData();
    for (int y = 0; y < shown.picture.GetHeight(); ++y)
        for (int x = 0; x < shown.picture.GetWidth(); ++x, p += 3, q += 3) {
            const bool row = std::any_of(shown.rows.begin(), shown.rows.end(),
                                         [y](int r) { return y >= r - 30 && y <= r + 8; });
            if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2])
                ++(row ? inRows : elsewhere);
        }
    EXPECT_GT(inRows, 0) << "the three lines are drawn";
    EXPECT_EQ(0, elsewhere) << "another line is drawn otherwise than in the demo";
}

} // namespace
