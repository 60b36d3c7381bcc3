// The plan view's printout as a person makes one: the program on a desktop, Ctrl+P, the
// toolkit's print dialog, "Print to File"; the PDF's page turned into a picture (pdftoppm).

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
#include <thread>

using namespace kvdtest;
using namespace kvdtest::gui;

namespace {

// The pixels of the top-right quarter of img's top third: red (the compass's needle; nothing
// else of the demo's plan is red), else dark blue (the fiducial marks of its lines).
int CornerPixels(const wxImage &img, bool red) {
    int n = 0;
    for (int y = 0; y < img.GetHeight() / 3; ++y)
        for (int x = img.GetWidth() * 3 / 4; x < img.GetWidth(); ++x) {
            const int r = img.GetRed(x, y), g = img.GetGreen(x, y), b = img.GetBlue(x, y);
            n += red ? r > 170 && r - g > 90 && r - b > 90 : b > 80 && b - r > 60;
        }
    return n;
}

} // namespace

// The screen's plan shows the compass in its top-right corner; the printed plan has none there,
// but its lines.
TEST(PrintoutDesktop, ThePrintedPlanHasNoCompass) {
    CDesktop desktop;
    ASSERT_TRUE(desktop.Started()) << desktop.Problem();
    TempDir data, home;
    const std::string project = WriteDemo(data.File("demo"));
    // The toolkit prints to files only (no print server is asked), into a folder of the test's.
    const std::string config = home.File("config"), documents = home.File("documents");
    ASSERT_TRUE(EnsureFolder(SettingsFolder(config)) && EnsureFolder(config + "/gtk-3.0") &&
                EnsureFolder(documents));
    WriteFile(config + "/gtk-3.0/settings.ini", "[Settings]\ngtk-print-backends=file\n");
    WriteFile(config + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + documents + "\"\n");
    const std::string pdf = documents + "/output.pdf";

    CProgramProcess program(config, {project}, {desktop.Display(), home.File("errors.txt")});
    ASSERT_TRUE(program.WaitForStartUp(IniIn(config), 30000)) << "the program did not start";
    const wxRect main = desktop.WaitForWindow("KVD_Edit", 20000, 2000, true, NORMAL_WINDOW);
    // A loaded machine draws the plan a while after the window shows.
    int compass = 0;
    for (int wait = 0; wait < 40 && compass <= 20; ++wait) {
        compass = CornerPixels(GrabScreen(desktop.Display(), main), true);
        if (compass <= 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_GT(compass, 20) << "no compass shown";
    wxRect dialog;
    for (int attempt = 0; attempt < 3 && dialog.IsEmpty(); ++attempt) {
        RealKeyOn(desktop.Display(), "ctrl+p");
        dialog = desktop.WaitForWindow("Print", 10000, 1000, true, DIALOG_WINDOW);
    }
    ASSERT_FALSE(dialog.IsEmpty()) << "Ctrl+P showed no print dialog";
    // Its one printer, "Print to File", then Enter: output.pdf in the documents folder.
    RealClickOn(desktop.Display(), dialog.GetPosition() + wxPoint(83, 106));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    RealKeyOn(desktop.Display(), "Return");
    ASSERT_TRUE(desktop.WaitForNoWindow("Print", 20000, true, DIALOG_WINDOW));
    // The job writes the file after the dialog went, late on a loaded machine: the page is read
    // once the file reads whole.
    const std::string picture = home.File("page");
    const std::string convert =
        "pdftoppm -r 100 -png -singlefile '" + pdf + "' '" + picture + "' 2>/dev/null";
    bool printed = false;
    for (int wait = 0; wait < 60 && !printed; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        printed = std::system(convert.c_str()) == 0;
    }
    ASSERT_TRUE(printed) << "nothing was printed to " << pdf;
    wxImage page;
    ASSERT_TRUE(page.LoadFile(wxString::FromUTF8(picture + ".png"), wxBITMAP_TYPE_PNG));
    SaveArtifact(page, "PrintoutDesktop_Page");
    EXPECT_EQ(0, CornerPixels(page, true)) << "the page shows the compass";
    EXPECT_GT(CornerPixels(page, false), 20) << "the page shows no lines";
    int status = -1;
    EXPECT_TRUE(program.Terminate(20000, status));
}
