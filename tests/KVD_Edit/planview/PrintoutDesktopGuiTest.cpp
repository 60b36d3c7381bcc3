// The plan view's printout as a person makes one: the program in a process of its own on a
// desktop, Ctrl+P, the toolkit's print dialog, "Print to File" as a PDF; the PDF's page is then
// turned into a picture (pdftoppm) and looked at.

#include "KVD_Edit/platform/SettingsFolder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/DemoProgram.h"
#include "tests/support/gui/Desktop.h"
#include "tests/support/gui/GuiHarness.h"
#include "tests/support/gui/ProgramProcess.h"
#include "tests/support/gui/RealInput.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>

using namespace kvdtest;
using namespace kvdtest::gui;

namespace {

constexpr const char *kTitle = "KVD_Edit";

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool Exists(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// The compass's needle: a strong red, which nothing else of the demo's plan is.
int RedIn(const wxImage &img, const wxRect &area) {
    int red = 0;
    for (int y = area.y; y < area.GetBottom(); ++y)
        for (int x = area.x; x < area.GetRight(); ++x) {
            const int r = img.GetRed(x, y), g = img.GetGreen(x, y), b = img.GetBlue(x, y);
            red += r > 170 && r - g > 90 && r - b > 90;
        }
    return red;
}

// The fiducial marks on the demo's lines: a dark blue.
int BlueIn(const wxImage &img, const wxRect &area) {
    int blue = 0;
    for (int y = area.y; y < area.GetBottom(); ++y)
        for (int x = area.x; x < area.GetRight(); ++x)
            blue += img.GetBlue(x, y) > 80 && img.GetBlue(x, y) - img.GetRed(x, y) > 60;
    return blue;
}

} // namespace

// The compass stands in the plan's top-right corner on the screen, and a printout's page has
// none: the corner of the printed plan holds no compass, while the plan's lines are printed.
TEST(PrintoutDesktop, ThePrintedPlanHasNoCompass) {
    CDesktop desktop;
    ASSERT_TRUE(desktop.Started()) << desktop.Problem();
    TempDir data, home;
    const std::string project = WriteDemo(data.File("demo"));
    ASSERT_FALSE(project.empty()) << "the demo tool failed";
    // The toolkit prints to files only (no print server is asked), into a folder of the test's.
    const std::string config = home.File("config");
    const std::string documents = home.File("documents");
    ASSERT_TRUE(EnsureFolder(SettingsFolder(config)) && EnsureFolder(config + "/gtk-3.0") &&
                EnsureFolder(documents));
    WriteFile(config + "/gtk-3.0/settings.ini", "[Settings]\ngtk-print-backends=file\n");
    WriteFile(config + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + documents + "\"\n");
    const std::string pdf = documents + "/output.pdf";

    CProgramProcess program(config, {project}, {desktop.Display(), home.File("errors.txt")});
    ASSERT_TRUE(program.WaitForStartUp(IniIn(config), 30000)) << "the program did not start";
    const wxRect main = desktop.WaitForWindow(kTitle, 20000, 2000, true, NORMAL_WINDOW);
    ASSERT_FALSE(main.IsEmpty()) << "no main frame came";
    const wxImage screen = GrabScreen(desktop.Display(), main);
    SaveArtifact(screen, "PrintoutDesktop_Screen");
    // The plan fills the frame's right part; its compass lies in the top-right corner.
    const wxRect corner(screen.GetWidth() * 3 / 4, 0, screen.GetWidth() / 4,
                        screen.GetHeight() / 3);
    ASSERT_GT(RedIn(screen, corner), 20) << "the screen shows no compass to leave out";

    wxRect dialog;
    for (int attempt = 0; attempt < 3 && dialog.IsEmpty(); ++attempt) {
        RealKeyOn(desktop.Display(), "ctrl+p");
        dialog = desktop.WaitForWindow("Print", 10000, 1000, true, DIALOG_WINDOW);
    }
    ASSERT_FALSE(dialog.IsEmpty()) << "Ctrl+P showed no print dialog";
    // Its one printer, "Print to File", first in the list, then Enter: a PDF by default.
    RealClickOn(desktop.Display(), dialog.GetPosition() + wxPoint(83, 106));
    Sleep(800);
    SaveArtifact(desktop.Grab(), "PrintoutDesktop_PrintDialog");
    RealKeyOn(desktop.Display(), "Return");
    for (int wait = 0; wait < 200 && !Exists(pdf); ++wait)
        Sleep(100);
    ASSERT_TRUE(Exists(pdf)) << "nothing was printed to " << pdf;
    ASSERT_TRUE(desktop.WaitForNoWindow("Print", 20000, true, DIALOG_WINDOW));
    Sleep(1000); // the file is complete once the print job ends

    const std::string picture = home.File("page");
    ASSERT_EQ(0, std::system(
                     ("pdftoppm -r 100 -png -singlefile '" + pdf + "' '" + picture + "'").c_str()));
    wxImage page;
    ASSERT_TRUE(page.LoadFile(wxString::FromUTF8(picture + ".png"), wxBITMAP_TYPE_PNG));
    SaveArtifact(page, "PrintoutDesktop_Page");
    const wxRect pageCorner(page.GetWidth() * 3 / 4, 0, page.GetWidth() / 4, page.GetHeight() / 4);
    EXPECT_EQ(0, RedIn(page, pageCorner)) << "the page shows the compass";
    EXPECT_GT(BlueIn(page, wxRect(0, 0, page.GetWidth(), page.GetHeight())), 200)
        << "the page shows no plan";
    int status = -1;
    EXPECT_TRUE(program.Terminate(20000, status));
}
