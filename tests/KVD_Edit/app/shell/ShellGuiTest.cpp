/*
 * Drives the program's shell through its real GUI: the main frame's menus, toolbar and status bar,
 * the about, help-error and busy dialogs, the document template, the recent-file block and the
 * accelerator table, plus two shutdown cases. Most tests share the one application object reached
 * through App(), so they see the settings file, logger level and file history that earlier tests
 * leave, and a test that opens a document closes it again. Message boxes are recorded by Sink()
 * instead of shown, and modal dialogs are driven by AnswerNextModal or RunModal so a test can
 * inspect them and end them. Tests that need real input or a fresh process skip when those are not
 * available.
 */
#include "KVD_Edit/app/document/KVDVDoc.h"
#include "KVD_Edit/app/grid/ChildFrame.h"
#include "KVD_Edit/app/shell/AboutDlg.h"
#include "KVD_Edit/app/shell/BusyDlg.h"
#include "KVD_Edit/app/shell/CodeLogger.h"
#include "KVD_Edit/app/shell/CommandIds.h"
#include "KVD_Edit/app/shell/HelpErrDlg.h"
#include "KVD_Edit/app/shell/KVDVApp.h"
#include "KVD_Edit/app/shell/MainFrame.h"
#include "KVD_Edit/planview/KVDVView.h"
#include "KVD_Edit/platform/IniFile.h"
#include "KVD_Edit/platform/RegistryStore.h"
#include "KVD_Edit/platform/SettingsFolder.h"
#include "tests/KVD_Edit/app/document/DocumentDialogsScript.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/gui/GuiHarness.h"
#include "tests/support/gui/ProgramProcess.h"
#include "tests/support/gui/RealInput.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dir.h>
#include <wx/docview.h>
#include <wx/filehistory.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include <chrono>
#include <sys/wait.h>
#include <thread>

using namespace kvdtest::gui;
using namespace KVDCmd;

namespace {

// Goes through App(), so it needs the shared application; the path is whatever settings file that
// application reads and writes.
std::string IniPath() {
    return App().GetIniPath();
}

// The texts of the static texts of a window, joined by "|".
std::string StaticTexts(wxWindow *window) {
    // Only direct children are visited and anything that is not a wxStaticText is skipped; labels
    // "A" and "B" give "A|B|", and a window without static texts gives "".
    std::string texts;
    for (wxWindow *child : window->GetChildren()) {
        if (auto *text = dynamic_cast<wxStaticText *>(child))
            texts += text->GetLabel().utf8_string() + "|";
    }
    return texts;
}

} // namespace

// The stored placement is only read at start-up, so the settings file has to exist before App()
// first starts the program.
TEST(ShellGui, StartsAtTheStoredWindowPosition) {
    // Once another test in this process has started the application, the placement was already
    // read and writing it now would prove nothing.
    if (AppStarted())
        GTEST_SKIP() << "needs a process of its own (ctest runs each test alone)";
    // The settings folder of this test program, prepared before start-up.
    const std::string folder = GetSettingsFolderPath(GetProgramBaseName());
    ASSERT_TRUE(EnsureFolder(folder));
    ASSERT_TRUE(CIniFile::WriteString(folder + "/KVDGridView.ini", "GENERAL", "Window Position",
                                      "30,40,830,640"));
    CMainFrame *frame = App().GetMainFrame();
    ASSERT_NE(nullptr, frame);
    // The position is polled because the frame may reach its place only after it is first shown.
    EXPECT_TRUE(WaitFor([&] { return frame->GetPosition() == wxPoint(30, 40); }));
    // The stored "30,40,830,640" gives 830 - 30 = 800 wide and 640 - 40 = 600 tall, so the four
    // numbers are left, top, right and bottom edges, not a position and a size.
    EXPECT_EQ(wxSize(800, 600), frame->GetSize());
}

TEST(ShellGui, MainFrameHasMenusToolbarAndStatusPanes) {
    CMainFrame *frame = App().GetMainFrame();
    ASSERT_NE(nullptr, frame);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame, wxTheApp->GetTopWindow());
    EXPECT_EQ(kProgramTitle, frame->GetTitle());

    wxMenuBar *menus = frame->GetMenuBar();
    ASSERT_NE(nullptr, menus);
    ASSERT_EQ(3u, menus->GetMenuCount());
    EXPECT_EQ("&File", menus->GetMenuLabel(0));
    EXPECT_EQ("&View", menus->GetMenuLabel(1));
    EXPECT_EQ("&Help", menus->GetMenuLabel(2));
    // Each id must resolve to an item somewhere in the menu bar; the id is streamed on failure to
    // tell which one is missing.
    for (int id : std::initializer_list<int>{
             ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_CLOSE, ID_APP_EXIT, ID_DISPLAYUNITS_METERS,
             ID_DISPLAYUNITS_FEET, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_HELP_FINDER,
             ID_HELP_CONTACTINFO, ID_HELP_TROUBLESHOOTINGMODE, ID_APP_ABOUT})
        EXPECT_NE(nullptr, menus->FindItem(ToWxId(id))) << id;
    // The label carries its shortcut after the tab, so a change to either the text or the key
    // breaks this check.
    EXPECT_EQ("Create &New KVD for Grid Lines...\tCtrl+N", menus->GetLabel(ToWxId(ID_FILE_NEW)));

    wxToolBar *tools = frame->GetToolBar();
    ASSERT_NE(nullptr, tools);
    // GetToolsCount counts separators as tools, so the bar holds 23 entries in all.
    EXPECT_EQ(17, tools->GetToolsCount() - 6); // 17 buttons and 6 separators
    EXPECT_EQ(ToWxId(ID_FILE_OPEN), tools->GetToolByPos(0)->GetId());
    EXPECT_EQ(ToWxId(ID_HELP_FINDER), tools->GetToolByPos(tools->GetToolsCount() - 1)->GetId());

    wxStatusBar *status = frame->GetStatusBar();
    ASSERT_NE(nullptr, status);
    EXPECT_EQ(3, status->GetFieldsCount());

    // The document template pairs the project document with its plan view.
    wxDocTemplate *docTemplate = App().GetDocTemplate();
    ASSERT_NE(nullptr, docTemplate);
    EXPECT_EQ(CLASSINFO(CKVDVDoc), docTemplate->GetDocClassInfo());
    EXPECT_EQ(CLASSINFO(CKVDVView), docTemplate->GetViewClassInfo());
    ASSERT_NE(nullptr, App().GetDocManager()->GetFileHistory());
    EXPECT_EQ(4u, App().GetDocManager()->GetFileHistory()->GetMaxFiles());
    // The harness starts the program without a file argument, so no document may be open at this
    // point.
    EXPECT_TRUE(App().GetDocManager()->GetDocuments().empty()); // no argument, no document

    // An empty path means the screenshot could not be written.
    const std::string shot = SaveScreenshot(frame, "ShellGui_MainFrame");
    EXPECT_FALSE(shot.empty());
}

TEST(ShellGui, StatusPanesTakeTheWidthOfTheirText) {
    CMainFrame *frame = App().GetMainFrame();
    wxStatusBar *status = frame->GetStatusBar();
    frame->SetStatusText(0, "Ready to edit");
    frame->SetStatusText(1, "");
    // An empty pane collapses to zero width and loses its sunken border.
    EXPECT_EQ(0, status->GetStatusWidth(1));
    EXPECT_EQ(wxSB_FLAT, status->GetStatusStyle(1));

    const char *gps = "E: 512345.67 N: 4987654.32";
    frame->SetStatusText(2, gps);
    // Room for the whole text beside the size grip at the bar's right-hand end.
    EXPECT_GE(status->GetStatusWidth(2),
              status->GetTextExtent(gps).x + status->GetSize().GetHeight());
    EXPECT_EQ(wxSB_NORMAL, status->GetStatusStyle(2));
    EXPECT_EQ(gps, status->GetStatusText(2));
    EXPECT_EQ(gps, frame->GetPaneText(2));
    // Positions in degrees carry the code page's degree sign, shown as such.
    frame->SetStatusText(2, "Lat: 45\xB0 30' N");
    EXPECT_EQ(wxString::FromUTF8("Lat: 45\xC2\xB0 30' N"), status->GetStatusText(2));

    // An empty text does not clear the message pane.
    frame->SetStatusText(0, "");
    EXPECT_EQ("Ready to edit", status->GetStatusText(0));
    // Giving the middle pane text makes it take width again.
    frame->SetStatusText(1, "X: 12.50 m Y: 3.00 m");
    EXPECT_GT(status->GetStatusWidth(1), 0);
    SaveScreenshot(frame, "ShellGui_StatusPanes");
    // Both panes are emptied again so later tests see the bar as they would after start-up; the
    // last check shows the right-hand pane collapsing as well.
    frame->SetStatusText(1, "");
    frame->SetStatusText(2, "");
    EXPECT_EQ(0, status->GetStatusWidth(2));
}

TEST(ShellGui, AboutEntryNamesTheProgramOnceAMenuOpens) {
    CMainFrame *frame = App().GetMainFrame();
    wxMenuBar *menus = frame->GetMenuBar();
    // Before any menu is opened the item still carries its initial label.
    EXPECT_EQ("&About KVD_View...", menus->GetLabel(ToWxId(ID_APP_ABOUT)));
    // A synthetic menu-open event for the Help menu (index 2) stands for the user opening it; the
    // frame renames the About item in its handler.
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, menus->GetMenu(2));
    open.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(open);
    EXPECT_EQ("&About KVD_Edit", menus->GetLabel(ToWxId(ID_APP_ABOUT)));
}

TEST(ShellGui, ContactInformationGoesToAnInformationBox) {
    CMainFrame *frame = App().GetMainFrame();
    // Earlier tests may have left messages, so the count below covers only this command.
    Sink().Clear();
    wxCommandEvent command(wxEVT_MENU, ToWxId(ID_HELP_CONTACTINFO));
    frame->GetEventHandler()->ProcessEvent(command);
    ASSERT_EQ(1u, Sink().Messages().size());
    const auto &message = Sink().Messages()[0];
    EXPECT_EQ("Brenwick Contact Information", message.caption);
    // Masking keeps only the icon bits, so other style flags on the box do not affect the
    // comparison.
    EXPECT_EQ(ORQ::MB_ICONINFORMATION, message.style & ORQ::MB_ICONMASK);
    EXPECT_EQ(8, std::count(message.text.begin(), message.text.end(), '\n')); // nine lines
    EXPECT_NE(std::string::npos, message.text.find("Attn: Customer Service"));
}

TEST(ShellGui, DiagnosticModeSwitchesTheLoggerLevel) {
    CMainFrame *frame = App().GetMainFrame();
    ASSERT_NE(nullptr, g_pCodeLogger);
    // Starting from level 1 makes the first command raise the level and the second one lower it
    // again.
    g_pCodeLogger->SetLevel(1);
    wxCommandEvent command(wxEVT_MENU, ToWxId(ID_HELP_TROUBLESHOOTINGMODE));
    frame->GetEventHandler()->ProcessEvent(command);
    // The new level is stored at once in the settings file, not only in the logger.
    EXPECT_EQ(2, g_pCodeLogger->GetLevel());
    EXPECT_EQ(2, CIniFile::ReadInt(IniPath(), "CODE_LOGGER", "LOG_LEVEL", -1));
    // Update-UI handlers set the check mark, so they have to run before the menu state is read.
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(frame->GetMenuBar()->IsChecked(ToWxId(ID_HELP_TROUBLESHOOTINGMODE)));

    frame->GetEventHandler()->ProcessEvent(command);
    EXPECT_EQ(1, g_pCodeLogger->GetLevel());
    EXPECT_EQ(1, CIniFile::ReadInt(IniPath(), "CODE_LOGGER", "LOG_LEVEL", -1));
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(frame->GetMenuBar()->IsChecked(ToWxId(ID_HELP_TROUBLESHOOTINGMODE)));

    // From level 0 the command gives 1, not 2, so the command does not simply switch between two
    // fixed values.
    g_pCodeLogger->SetLevel(0);
    frame->GetEventHandler()->ProcessEvent(command);
    EXPECT_EQ(1, g_pCodeLogger->GetLevel());
}

TEST(ShellGui, FileOpenRemembersTheFolderEvenWhenTheProjectFails) {
    // The call only makes sure the application is running before the temporary folder is made.
    App();
    kvdtest::TempDir dir;
    const std::string path = dir.File("broken.kvd");
    kvdtest::WriteFile(path, "not a project");
    Sink().Clear();
    App().OpenChosenProject(path);
    // Events are pumped so that the failed open and its report finish before the checks.
    PumpEvents(50);
    // The folder is stored with a trailing separator, both in the settings file and as the next
    // start folder of the open dialog.
    EXPECT_EQ(dir.Path() + "/", CIniFile::ReadString(IniPath(), "FILE", "MRUDirectory", ""));
    EXPECT_EQ(dir.Path() + "/", App().GetOpenFileInitialDir());
    // The failure was reported and left no document behind.
    EXPECT_FALSE(Sink().Messages().empty());
    EXPECT_TRUE(App().GetDocManager()->GetDocuments().empty());
}

TEST(ShellGui, AboutBoxShowsTheProgramVersion) {
    App();
    std::string version, title, name;
    // The handler runs when the next modal dialog appears, records its texts, and that dialog then
    // ends with wxID_OK.
    AnswerNextModal(
        [&](wxDialog *dialog) {
            auto *about = dynamic_cast<CAboutDlg *>(dialog);
            ASSERT_NE(nullptr, about);
            version = about->GetVersionText();
            name = about->GetProgramNameText();
            title = about->GetTitle().utf8_string();
            SaveScreenshot(dialog, "ShellGui_About");
        },
        wxID_OK);
    wxCommandEvent command(wxEVT_MENU, ToWxId(ID_APP_ABOUT));
    App().GetMainFrame()->GetEventHandler()->ProcessEvent(command);
    // Without this check a missing dialog would leave the strings empty and the failures below
    // would be misleading.
    ASSERT_TRUE(ModalAnswered());
    EXPECT_EQ("Version 4 Release 1.1", version);
    // The dialog title adds "About " to the same program name shown inside the box.
    EXPECT_EQ("KVD_Edit (64 bit)", name);
    EXPECT_EQ("About KVD_Edit (64 bit)", title);
}

TEST(ShellGui, MissingManualShowsTheHelpErrorDialog) {
    App();
    // The test relies on no manual being installed next to the test program.
    ASSERT_FALSE(wxFileExists(App().GetHelpFilePath()));
    std::string error, caption;
    AnswerNextModal(
        [&](wxDialog *dialog) {
            auto *help = dynamic_cast<CHelpErrDlg *>(dialog);
            ASSERT_NE(nullptr, help);
            error = help->GetErrorText();
            caption = dialog->GetTitle().utf8_string();
        },
        wxID_OK);
    wxCommandEvent command(wxEVT_MENU, ToWxId(ID_HELP_FINDER));
    App().GetMainFrame()->GetEventHandler()->ProcessEvent(command);
    ASSERT_TRUE(ModalAnswered());
    EXPECT_EQ("Loading Error", caption);
    // GetExeDir already ends with a separator, since "MANUAL/" is appended to it directly.
    EXPECT_NE(std::string::npos,
              error.find("\nHelp File is " + App().GetExeDir() + "MANUAL/KVD_ViewHelp.pdf"));
}

// After the web button's failure (no desktop opener here), Return presses OK, the dialog's
// default button, rather than the web button a second time.
TEST(ShellGui, ReturnAfterTheWebButtonsFailureEndsTheHelpErrorDialog) {
    App();
    kvdtest::TempDir noPrograms;
    // PATH points at an empty folder while this object lives, so no program for opening the web
    // address can be found and the web button must fail.
    kvdtest::ScopedEnv path("PATH", noPrograms.Path());
    Sink().Clear();
    CHelpErrDlg dialog(App().GetMainFrame());
    dialog.SetTexts("no reader");
    // The web button is looked up by its control id; the test cannot go on without it.
    wxButton *web = dynamic_cast<wxButton *>(dialog.FindWindow(1011));
    ASSERT_NE(nullptr, web);
    // The first function shows the dialog; the second runs while it is modal and drives it with
    // real clicks and keys.
    const int result = RunModal(
        dialog, [&dialog] { return dialog.ShowModal(); },
        [&dialog, web] {
            FocusWindow(&dialog);
            RealClick(web, wxPoint(web->GetSize().x / 2, web->GetSize().y / 2));
            // Return is pressed only after the failure message appeared, so the key reaches the
            // dialog in the state after the failure.
            ASSERT_TRUE(WaitFor([] { return Sink().Messages().size() == 1; }));
            RealKey("Return");
            // The wait lets the nested modal loop end before RunModal returns the result.
            WaitFor([&dialog] { return !dialog.IsModal(); });
        });
    EXPECT_EQ(wxID_OK, result);
    ASSERT_EQ(1u, Sink().Messages().size()) << "the web button was pressed again";
    EXPECT_EQ(CHelpErrDlg::WebFailureText(false), Sink().Messages()[0].text);
}

// The dialog opens with the keyboard on OK: Return closes it and never opens the web address.
TEST(ShellGui, ReturnInTheHelpErrorDialogPressesOk) {
    App();
    // Real key presses need the XTest extension on the display.
    if (!RealInputAvailable())
        GTEST_SKIP() << "the display offers no XTest";
    kvdtest::TempDir noPrograms;
    kvdtest::ScopedEnv path("PATH", noPrograms.Path());
    Sink().Clear();
    CHelpErrDlg dialog(App().GetMainFrame());
    dialog.SetTexts("no reader");
    const int result = RunModal(
        dialog, [&dialog] { return dialog.ShowModal(); },
        [&dialog] {
            FocusWindow(&dialog);
            RealKey("Return");
            WaitFor([&dialog] { return !dialog.IsModal(); });
        });
    EXPECT_EQ(wxID_OK, result);
    // Any message here means Return triggered the web button instead of OK.
    EXPECT_TRUE(Sink().Messages().empty()) << "the web button was pressed: " << Sink().AllTexts();
}

TEST(ShellGui, BusyDialogShowsWhileTheOutermostLevelIsOpen) {
    App();
    CBusyIndicator &busy = App().GetBusyIndicator();
    // Scans the top-level windows for a shown busy dialog and gives nullptr when there is none.
    auto findBusy = [] {
        for (wxWindow *window : wxTopLevelWindows) {
            if (auto *dlg = dynamic_cast<CBusyDlg *>(window); dlg && dlg->IsShown())
                return dlg;
        }
        return static_cast<CBusyDlg *>(nullptr);
    };
    // The outermost Begin shows the dialog and turns on the busy cursor.
    busy.Begin();
    CBusyDlg *dialog = findBusy();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ("KVD_Edit Processing", dialog->GetTitle());
    EXPECT_NE(std::string::npos, StaticTexts(dialog).find("Processing data...\nPlease wait"));
    EXPECT_TRUE(wxIsBusy());
    SaveScreenshot(dialog, "ShellGui_Busy");

    // A nested Begin and End pair leaves the dialog open, since the indicator counts its levels.
    busy.Begin();
    busy.End();
    EXPECT_EQ(dialog, findBusy());

    // Cancel only notes the request.
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    // The cancel button is simulated with a button event for wxID_CANCEL sent to the dialog.
    dialog->GetEventHandler()->ProcessEvent(cancel);
    EXPECT_TRUE(busy.IsCancelled());
    EXPECT_EQ(dialog, findBusy());

    // Only the End that matches the outermost Begin closes the dialog and clears the busy cursor.
    busy.End();
    EXPECT_EQ(nullptr, findBusy());
    EXPECT_FALSE(wxIsBusy());
}

// While the work waits for a line another program writes, the busy dialog says which line and
// how long the wait may still last, wide enough for all of it, and says its usual text again
// once the wait is over.
TEST(ShellGui, BusyDialogSaysWhichLineItWaitsFor) {
    App();
    CBusyIndicator &busy = App().GetBusyIndicator();
    busy.Begin();
    CBusyDlg *dialog = nullptr;
    // The last shown busy dialog found is kept; the test stops if none appears.
    for (wxWindow *window : wxTopLevelWindows)
        if (auto *dlg = dynamic_cast<CBusyDlg *>(window); dlg && dlg->IsShown())
            dialog = dlg;
    ASSERT_NE(nullptr, dialog);
    // A wait of 12000 is shown as "12 s" in the text checked below.
    BusyWaitForLine({"L07", 12000, "", 0});
    EXPECT_NE(std::string::npos,
              StaticTexts(dialog).find("Waiting for another program to finish writing the files "
                                       "of the line L07 (at most 12 s more)\nPlease wait"))
        << StaticTexts(dialog);
    // Each static text must fit in the client area, so the dialog has to grow with the long
    // waiting message.
    for (wxWindow *child : dialog->GetChildren())
        if (auto *text = dynamic_cast<wxStaticText *>(child)) {
            EXPECT_LE(text->GetBestSize().x, dialog->GetClientSize().x) << "the text is cut";
        }
    SaveScreenshot(dialog, "ShellGui_BusyWait");
    // A wait of -1 ends the waiting state and brings back the usual text.
    BusyWaitForLine({"L07", -1, "", 0});
    EXPECT_NE(std::string::npos, StaticTexts(dialog).find("Processing data...\nPlease wait"));
    busy.End();
}

TEST(ShellGui, NewDocumentOpensAChildFrameWithTwoPanes) {
    App();
    wxDocManager *manager = App().GetDocManager();
    // File New asks for the new project's name and starts it from the template.
    kvdtest::TempDir dir;
    // File New starts the new project from a template file that must be present in the program
    // folder.
    ASSERT_TRUE(doctest::InstallTemplate(App().GetExeDir()));
    // While the scoped object lives, the name question is answered with the path set here instead
    // of showing a file dialog.
    doctest::ScriptedDialogs dialogs;
    dialogs.newPath = dir.File("new.kvd");
    doctest::ScopedDialogs scripted(dialogs);
    wxCommandEvent command(wxEVT_MENU, ToWxId(ID_FILE_NEW));
    App().GetMainFrame()->GetEventHandler()->ProcessEvent(command);
    // The new document, its view and its child frame come up through queued events, so they are
    // pumped first.
    PumpEvents(100);
    ASSERT_EQ(1u, manager->GetDocuments().size());
    auto *doc = dynamic_cast<CKVDVDoc *>(manager->GetDocuments()[0]);
    ASSERT_NE(nullptr, doc);
    auto *view = dynamic_cast<CKVDVView *>(doc->GetFirstView());
    ASSERT_NE(nullptr, view);
    CChildFrame *frame = view->GetChildFrame();
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(doc, frame->GetKVDVDoc());
    EXPECT_NE(nullptr, frame->GetGridPane());
    EXPECT_NE(nullptr, frame->GetPlanPane());
    wxMenuBar *menus = frame->GetMenuBar();
    ASSERT_NE(nullptr, menus);
    // These ids belong to the child frame's menu bar, which is shown while a document is open.
    for (int id : std::initializer_list<int>{
             ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_IMPORT_LINES, ID_DELETE_LINES, ID_EDIT_KVD,
             ID_SELECT_ALL_LINES, ID_DESELECT_ALL_LINES, ID_ZOOM_FIT, ID_PAN, ID_LINE_SETTINGS,
             ID_EDIT_GPS_FORMAT, ID_HELP_TROUBLESHOOTINGMODE})
        EXPECT_NE(nullptr, menus->FindItem(ToWxId(id))) << id;
    SaveScreenshot(App().GetMainFrame(), "ShellGui_NewDocument");
    // Closing with force leaves no document for the tests after this one.
    EXPECT_TRUE(manager->CloseDocuments(true));
    PumpEvents(100);
    EXPECT_TRUE(manager->GetDocuments().empty());
}

TEST(ShellGui, ProgramShutsDownInOrderOnATerminationRequest) {
    // The real program in a process of its own, with settings of its own.
    kvdtest::TempDir home;
    const std::string config = home.File("config");
    // The program looks for its settings in this folder under the configuration root handed to it
    // below.
    const std::string folder = config + "/Brenwick/KVD_Edit";
    ASSERT_TRUE(EnsureFolder(folder));
    const std::string ini = folder + "/KVDGridView.ini";
    ASSERT_TRUE(CIniFile::WriteString(ini, "GENERAL", "Window Position", "50,60,850,660"));
    // The child program gets the temporary folder as its configuration root and no arguments.
    CProgramProcess program(config, {});
    ASSERT_TRUE(program.Started()) << ProgramPath();
    // Start-up counts as done once the program has used the settings file, waiting at most 20 s.
    ASSERT_TRUE(program.WaitForStartUp(ini, 20000));
    // The short pause lets the program finish its start-up before the placement is overwritten.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Forget the stored placement: the close must write it again.
    ASSERT_TRUE(CIniFile::WriteString(ini, "GENERAL", "Window Position", "removed"));

    int status = -1;
    // The request is sent and the program is given up to 15 s to end; its wait status is returned
    // in status.
    ASSERT_TRUE(program.Terminate(15000, status))
        << "the program did not end after the termination request";
    // Ending by a signal would fail here; only a normal exit with code 0 counts.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    // Placement stored, log written, clock stopped with its statistics saved.
    EXPECT_EQ("50,60,850,660", CIniFile::ReadString(ini, "GENERAL", "Window Position", ""));
    wxArrayString logs;
    wxDir::GetAllFiles(folder, &logs, "*.log", wxDIR_FILES);
    EXPECT_EQ(1u, logs.size());
    // Clock statistics are stored under a key that carries the program version.
    EXPECT_TRUE(CIniFile::HasKey(CAppProfile::PathIn(folder), "APPCLKSTATS", "Ver(4.1.1.0)"));
}

// A termination request that comes while a question is up (the GPS question of an open) closes
// the main window only once the question is answered: closed at once, the open would go on with a
// main window that is gone, and the program crashed when the question was answered.
TEST(ShellGui, TerminationRequestDuringAQuestionClosesTheWindowAfterIt) {
    CKVDVApp &app = App();
    wxWindow *const mainWindow = wxTheApp->GetTopWindow();
    // A window of its own stands for the main window, so that the harness keeps its own.
    wxWeakRef<wxFrame> top(new wxFrame(nullptr, wxID_ANY, "Top"));
    top->Show();
    // The substitute frame becomes the top window, so that CloseWhenPossible aims at it.
    wxTheApp->SetTopWindow(top.get());
    bool openDuringQuestion = false;
    {
        wxDialog question(top.get(), wxID_ANY, "Question");
        wxTimer ask, answer;
        // After 100 ms the close is requested while the question's modal loop runs.
        ask.Bind(wxEVT_TIMER, [&](wxTimerEvent &) { app.CloseWhenPossible(); });
        // After 900 ms the lambda notes whether the frame is still alive and then answers the
        // question with No.
        answer.Bind(wxEVT_TIMER, [&](wxTimerEvent &) {
            openDuringQuestion = top && !top->IsBeingDeleted();
            question.EndModal(wxID_NO);
        });
        ask.StartOnce(100);
        answer.StartOnce(900);
        // The timers fire inside this nested modal loop; the dialog and timers are destroyed at
        // the end of the block.
        question.ShowModal();
    }
    EXPECT_TRUE(openDuringQuestion) << "the window closed under the question";
    // The close has to follow within 3 s of the answer.
    EXPECT_TRUE(WaitFor([&] { return !top || top->IsBeingDeleted(); }, 3000))
        << "the window did not close after the question";
    // The real main frame is put back as top window for the tests that follow.
    wxTheApp->SetTopWindow(mainWindow);
    PumpEvents(100);
}

TEST(ShellGui, FeedbackLauncherWritesItsInfoFileAndReportsAMissingProgram) {
    App();
    const std::string ini = App().GetExeDir() + "Vostrel.ini";
    Sink().Clear();
    // The launch fails because no such program exists in the program folder, and the failure is
    // reported in exactly one message.
    EXPECT_FALSE(App().LaunchVostrel(&App().GetAppClock(), g_pCodeLogger));
    ASSERT_EQ(1u, Sink().Messages().size());
    // A find result of 0 means the message begins with this text, followed by the quoted command
    // line.
    EXPECT_EQ(0u, Sink().Messages()[0].text.find(
                      "Unable to launch Vostrel Application, WinExec err=2\n\"" +
                      App().GetExeDir() + "Vostrel\" \""));
    // The info file is written before the launch is tried, so its values can be checked after the
    // failure.
    EXPECT_EQ(GetProgramBaseName(), CIniFile::ReadString(ini, "AppInfo", "Name", ""));
    EXPECT_TRUE(CIniFile::HasKey(ini, "AppInfo", "Clk(s)"));
    EXPECT_EQ(0u, CIniFile::ReadString(ini, "AppInfo", "Stat", "").find("11, 5, 500"));
    EXPECT_NE(std::string::npos, CIniFile::ReadString(ini, "AppInfo", "Log", "").find("%, "));

    // Without clock and logger the values say so.
    Sink().Clear();
    // Without clock and logger the clock key from the first call is gone and the other values read
    // "NA".
    EXPECT_FALSE(App().LaunchVostrel(nullptr, nullptr));
    EXPECT_FALSE(CIniFile::HasKey(ini, "AppInfo", "Clk(s)"));
    EXPECT_EQ("NA", CIniFile::ReadString(ini, "AppInfo", "Stat", ""));
    EXPECT_EQ("NA", CIniFile::ReadString(ini, "AppInfo", "Log", ""));
    // The info file is removed so it does not stay in the program folder.
    std::remove(ini.c_str());
}

// Every button shows a picture (the theme's icon or our own, both with a transparent ground),
// not a boxed text label, and has its tooltip.
TEST(ShellGui, ToolbarButtonsShowPicturesAndTooltips) {
    CMainFrame *frame = App().GetMainFrame();
    ASSERT_NE(nullptr, frame);
    wxToolBar *tools = frame->GetToolBar();
    ASSERT_NE(nullptr, tools);
    int buttons = 0;
    for (size_t pos = 0; pos < tools->GetToolsCount(); ++pos) {
        const wxToolBarToolBase *tool = tools->GetToolByPos(static_cast<int>(pos));
        if (tool->IsSeparator())
            continue;
        ++buttons;
        // Each failure below is reported together with the tool's label.
        SCOPED_TRACE(tool->GetLabel().utf8_string());
        EXPECT_FALSE(tool->GetShortHelp().empty());
        const wxBitmap bitmap = tool->GetNormalBitmap();
        ASSERT_TRUE(bitmap.IsOk());
        const wxImage image = bitmap.ConvertToImage();
        // The scan stops at the first fully transparent pixel, checked by alpha when the image has
        // it and by mask otherwise.
        bool transparent = false;
        for (int y = 0; y < image.GetHeight() && !transparent; ++y)
            for (int x = 0; x < image.GetWidth() && !transparent; ++x)
                transparent =
                    image.HasAlpha() ? image.GetAlpha(x, y) == 0 : image.IsTransparent(x, y);
        EXPECT_TRUE(transparent) << "a boxed label instead of a picture";
    }
    // This is the same 17 buttons the separator arithmetic of the main-frame test expects.
    EXPECT_EQ(17, buttons);
    // Each picture must exist in normal and double size next to the program.
    for (const char *name : {"Import", "Delete", "Edit", "LocalGlobal", "Metres", "Feet",
                             "LineSettings", "Fiducials", "ZoomArea", "Pan"}) {
        EXPECT_TRUE(wxFileExists(wxString::FromUTF8(GetProgramFolder() + "Tool" + name + ".png")))
            << name;
        EXPECT_TRUE(
            wxFileExists(wxString::FromUTF8(GetProgramFolder() + "Tool" + name + "@2x.png")))
            << name;
    }
    EXPECT_FALSE(SaveScreenshot(tools, "ShellGui_Toolbar").empty());
}

// Files added while the program runs join the recent-file block above Close and Exit instead
// of landing below Exit.
TEST(ShellGui, RecentFilesStayInOneBlockAboveExit) {
    CMainFrame *frame = App().GetMainFrame();
    ASSERT_NE(nullptr, frame);
    wxFileHistory *history = App().GetDocManager()->GetFileHistory();
    ASSERT_NE(nullptr, history);
    kvdtest::TempDir dir;
    // Newest files come first: after a, b and c the history is c, b, a; removing index 1 drops b,
    // and adding d gives d, c, a.
    for (const char *name : {"a.kvd", "b.kvd", "c.kvd"})
        history->AddFileToHistory(wxString::FromUTF8(dir.File(name)));
    history->RemoveFileFromHistory(1);
    history->AddFileToHistory(wxString::FromUTF8(dir.File("d.kvd")));

    wxMenu *file = frame->GetMenuBar()->GetMenu(0);
    // Recent-file items use four consecutive ids from this one, matching the history's maximum of
    // four files.
    const int first = ToWxId(ID_FILE_MRU_FILE1);
    std::vector<std::string> shape; // "N" for a recent file, "-" a separator, else the label
    for (size_t pos = 0; pos < file->GetMenuItemCount(); ++pos) {
        const wxMenuItem *item = file->FindItemByPosition(pos);
        if (item->IsSeparator())
            shape.push_back("-");
        else if (item->GetId() >= first && item->GetId() < first + 4)
            shape.push_back(std::to_string(item->GetId() - first + 1));
        else
            shape.push_back(item->GetItemLabel().utf8_string());
    }
    const std::vector<std::string> expected = {"Create &New KVD for Grid Lines...\tCtrl+N",
                                               "&Open...\tCtrl+O",
                                               "-",
                                               "1",
                                               "2",
                                               "3",
                                               "-",
                                               "&Close",
                                               "E&xit"};
    EXPECT_EQ(expected, shape);
    // d is the newest file, so it is item 1 and a, the oldest one left, is item 3.
    EXPECT_EQ(history->GetHistoryFile(0).utf8_string(), dir.File("d.kvd"));
    EXPECT_NE(file->FindItem(first)->GetItemLabel().Find("d.kvd"), wxNOT_FOUND);
    EXPECT_NE(file->FindItem(first + 2)->GetItemLabel().Find("a.kvd"), wxNOT_FOUND);
}

// The keys that stand in no menu: print, help, the editing dialog and the two pane keys.
TEST(ShellGui, AcceleratorsReachPrintAndThePanes) {
    // The table is built from the frame's own entries, so the test checks key lookup without a
    // frame.
    const std::vector<wxAcceleratorEntry> entries = CMainFrame::AcceleratorEntries();
    const wxAcceleratorTable keys(static_cast<int>(entries.size()), entries.data());
    // Builds a key-down event with the given modifiers and asks the table which command it maps
    // to; the table answers -1 when no entry matches.
    auto command = [&keys](int code, bool ctrl, bool shift) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        key.m_controlDown = ctrl;
        key.m_shiftDown = shift;
        return keys.GetCommand(key);
    };
    EXPECT_EQ(ToWxId(ID_FILE_PRINT), command('P', true, false));
    EXPECT_EQ(ToWxId(ID_NEXT_PANE), command(WXK_F6, false, false));
    EXPECT_EQ(ToWxId(ID_PREV_PANE), command(WXK_F6, false, true));
    EXPECT_EQ(ToWxId(ID_EDIT_KVD), command(WXK_F5, false, false));
    EXPECT_EQ(ToWxId(ID_HELP), command(WXK_F1, false, false));
    // P without Ctrl must not trigger print.
    EXPECT_EQ(-1, command('P', false, false));
}
