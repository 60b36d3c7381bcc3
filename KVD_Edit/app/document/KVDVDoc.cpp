/*
 * The document of one project: it owns the project's data files, its settings and its GPS data,
 * routes the document's menu commands and their enable and check state, and runs new, open, save
 * and save-as through CProjectLoader and CProjectSaver instead of the base class's stream reading
 * and writing. GPS and topography commands pass through RunGpsCommand, which checks once that the
 * project folder may be written and then hands a CGpsCommands a host, CGpsHost, that looks up the
 * frame, grid and project file afresh at each call. A line index is kept across those commands and
 * rebuilt when the data files report a new generation or another file object. The file dialogs and
 * the local-to-world dialog factory sit behind module pointers that a test can replace.
 */
#include "KVD_Edit/app/document/KVDVDoc.h"

#include "KVD_Edit/GPSINFO/LWCDefinition.h"

#include "KVD_Edit/GPSINFO/DlgGPSConfig.h"
#include "KVD_Edit/app/document/DocumentCommands.h"
#include "KVD_Edit/app/document/DocumentTitle.h"
#include "KVD_Edit/app/document/GpsCommands.h"
#include "KVD_Edit/app/document/ProjectLoader.h"
#include "KVD_Edit/app/document/ProjectSaver.h"
#include "KVD_Edit/app/grid/ChildFrame.h"
#include "KVD_Edit/app/grid/KVDGridView.h"
#include "KVD_Edit/app/grid/ProjectFrame.h"
#include "KVD_Edit/app/shell/CommandIds.h"
#include "KVD_Edit/app/shell/Helpers.h"
#include "KVD_Edit/app/shell/KVDVApp.h"
#include "KVD_Edit/app/shell/RegistryValues.h"
#include "KVD_Edit/planview/DlgLineSettings.h"
#include "KVD_Edit/planview/KVDVView.h"
#include "KVD_Edit/platform/WindowSystem.h"
#include "KVD_Edit/platform/WxText.h"
#include "orq_utils/MessageSink.h"
#include "orq_utils/PathName.h"
#include "orq_utils/storage/StorageTraits.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/mdi.h>
#include <wx/stdpaths.h>

#include <fstream>

namespace {

// The toolkit's file dialogs and the plan view's line display settings dialog.
class CWxDocumentDialogs : public IDocumentDialogs {
public:
    // Returns false when the dialog is cancelled; otherwise the chosen path is given the "kvd"
    // extension when it has none, so a choice of "C:\proj\survey" becomes "C:\proj\survey.kvd".
    bool AskNewProjectPath(std::string &path) override {
        wxFileDialog dialog(DialogParent(), "Please select new KVD file name and location", "", "",
                            "KVD Files (*.kvd)|*.kvd", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        path = WithExtension(dialog.GetPath());
        return true;
    }
    // The dialog opens in the folder of the current project with its file name already filled in;
    // the result gets the same extension rule as a new project.
    bool AskSaveAsPath(const std::string &currentPath, std::string &path) override {
        const wxFileName current(PathToWx(currentPath));
        wxFileDialog dialog(DialogParent(), wxFileSelectorPromptStr, current.GetPath(),
                            current.GetFullName(), "KVD Files (*.kvd)|*.kvd",
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        path = WithExtension(dialog.GetPath());
        return true;
    }
    // The caller's table is replaced only when the dialog ends with OK; after a cancel it is left
    // exactly as it was passed in.
    bool RunLineSettings(wxWindow *parent, SLineDisplayTable &table) override {
        DlgLineSettings dialog(parent, table);
        if (dialog.DoModal() != ORQ::IDOK)
            return false;
        table = dialog.GetTable();
        return true;
    }

private:
    // HasExt means any extension at all, so "a.old" stays "a.old", and only a bare "a" becomes
    // "a.kvd".
    static std::string WithExtension(const wxString &chosen) {
        wxFileName name(chosen);
        if (!name.HasExt())
            name.SetExt("kvd");
        return PathFromWx(name.GetFullPath());
    }
};

CWxDocumentDialogs g_wxDialogs;
// SetDialogs(nullptr) points this back at the toolkit dialogs, so it is never left null.
IDocumentDialogs *g_dialogs = &g_wxDialogs;
// The program's dialog unless a test puts its own in place.
CKVDVDoc::LocalWorldDialogFactory g_localWorldFactory = &CLWCDefinition::Create;

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CKVDVDoc, wxDocument);

// The document's project and GPS data, and the grid and reloads of its child frame, as they
// are at each call: the commands keep the host for the outcome of a load's line writes.
class CKVDVDoc::CGpsHost : public IGpsCommandHost {
public:
    // The host keeps only a reference; the document creates it lazily in GpsHost and owns it, so
    // it cannot outlive the document it answers for.
    explicit CGpsHost(CKVDVDoc &doc) : m_doc(doc) {}

    ORQ::CKVDXmlFile *GetKvdFile() override { return m_doc.m_dataFiles.GetKvdXmlFile(); }
    CGPSInfo *GetGPSInfo() override { return &m_doc.m_gpsInfo; }
    // Without a child frame or grid view, the host reports no rows and no selection, so a command
    // finds nothing to work on instead of failing.
    int GetNumRows() const override { return Grid() ? Grid()->GetNumRows() : 0; }
    SGridInfo *GetRowInfo(int row) override { return Grid() ? Grid()->GetRowInfo(row) : nullptr; }
    bool IsRowSelected(int row) const override { return Grid() && Grid()->IsRowSelected(row); }
    int GetSelectedCount() const override { return Grid() ? Grid()->GetSelectedCount() : 0; }
    void SelectAllLines() override {
        if (CChildFrame *frame = Frame())
            frame->SelectAllLines();
    }
    // False without a child frame, and in that case errors is left untouched.
    bool AttachGPSOrTopoFile(const char *path, SGridInfo &row, int kind,
                             ORQ::CStr &errors) override {
        CChildFrame *frame = Frame();
        return frame && frame->AttachGPSOrTopoFile(path, row, kind, errors);
    }
    void SetModifiedFlag() override { m_doc.Modify(true); }
    void UpdateKvdDataBlockPtr() override { m_doc.m_dataFiles.UpdateKvdDataBlockPtr(); }
    void ReloadReportErrors() override {
        if (CChildFrame *frame = Frame())
            frame->LoadDOMReportErrors();
    }
    void ReloadNoErrors() override {
        if (CChildFrame *frame = Frame())
            frame->ReloadDOMReportNoErrors();
    }
    // The document's cached index, rebuilt on demand when it has gone stale (see LineNodes).
    const CLineNodes *GetLineNodes() override { return m_doc.LineNodes(); }

private:
    // Null when the document has no view, or when its frame is not a grid child frame.
    CChildFrame *Frame() const { return dynamic_cast<CChildFrame *>(m_doc.GetFrame()); }
    KVDGridView *Grid() const {
        CChildFrame *frame = Frame();
        return frame ? frame->GetGridView() : nullptr;
    }

    CKVDVDoc &m_doc;
};

// m_settings is built in the initialiser list because the focus list and the GPS data are given
// pointers into it at once. Each document command id is bound for both its menu event and its
// update-UI event. SetUnits also sets the title, and m_savedDefinition is the baseline that
// ApplyLocalWorldDefinition compares against.
CKVDVDoc::CKVDVDoc() : m_settings(std::make_unique<CMapperSettings>()) {
    m_focusList.SetOwner(this, &m_dataFiles);
    m_gpsInfo.SetLWCDefinition(&m_settings->LocalWorld);
    for (int id : KVDCmd::kDocumentCommands) {
        Bind(wxEVT_MENU, &CKVDVDoc::OnCommand, this, KVDCmd::ToWxId(id));
        Bind(wxEVT_UPDATE_UI, &CKVDVDoc::CommandUi, this, KVDCmd::ToWxId(id));
    }
    SetUnits(ORQ::UNIT_M);
    m_savedDefinition = m_settings->LocalWorld;
}

// The line index is dropped while the data files still exist, so its handles are released on a
// live file, or forgotten if the file object was replaced. The modeless local-world dialog is
// destroyed explicitly before its holder is reset.
CKVDVDoc::~CKVDVDoc() {
    DropLineNodes();
    if (m_localWorldDialog) {
        m_localWorldDialog->DestroyDialog();
        m_localWorldDialog.reset();
    }
}

void CKVDVDoc::SetDialogs(IDocumentDialogs *dialogs) {
    // Passing null restores the toolkit dialogs.
    g_dialogs = dialogs ? dialogs : &g_wxDialogs;
}

void CKVDVDoc::SetLocalWorldDialogFactory(LocalWorldDialogFactory factory) {
    // An empty factory restores the program's own local-to-world dialog.
    g_localWorldFactory = factory ? std::move(factory) : &CLWCDefinition::Create;
}

// Without the application object, as in a tool or test, this falls back to the executable's
// folder. GetPathWithSep keeps the trailing separator, so the template name can be appended
// directly in OnFileNew.
std::string CKVDVDoc::ExeDir() const {
    if (CKVDVApp *app = GetKVDVApp())
        return app->GetExeDir();
    wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
    return exe.GetPathWithSep().utf8_string();
}

// The frame of the first view, or null when the document has no view.
wxWindow *CKVDVDoc::GetFrame() const {
    wxView *view = GetFirstView();
    return view ? view->GetFrame() : nullptr;
}

IProjectFrame *CKVDVDoc::GetProjectFrame() const {
    return dynamic_cast<IProjectFrame *>(GetFrame());
}

void CKVDVDoc::UpdateAllViewsWithHint(wxView *sender, int hint) {
    CViewHint object(hint);
    UpdateAllViews(sender, &object);
}

// ---- title and units --------------------------------------------------------------------------

void CKVDVDoc::SetTitle(const wxString &) {
    // The title passed in is ignored: the title is always rebuilt from the display unit and the
    // project path, and then each view is told so its frame can take the new title.
    wxDocument::SetTitle(
        ToWxQuotingPaths(BuildDocumentTitle(m_units, m_dataFiles.GetFilePathName())));
    for (wxView *view : GetViewsVector())
        view->OnChangeFilename();
}

void CKVDVDoc::OnChangeFilename(bool notifyViews) {
    // The title is rebuilt before the base class runs, so the views it notifies already see the
    // new title.
    wxDocument::SetTitle(
        ToWxQuotingPaths(BuildDocumentTitle(m_units, m_dataFiles.GetFilePathName())));
    wxDocument::OnChangeFilename(notifyViews);
}

void CKVDVDoc::SetUnits(ORQ::EUnitType unit) {
    // The unit is part of the title, so changing it also retitles.
    m_units = unit;
    SetTitle();
}

void CKVDVDoc::SetFiducialsPresent(bool value) {
    m_fiducialsPresent = value;
    // Showing the fiducial text follows whether fiducials are present at all.
    m_showFiducialText = value;
}

bool CKVDVDoc::IsSelectingInView() const {
    // True only while the local-to-world dialog is open and picking a point in the plan view.
    return m_localWorldDialog && m_localWorldDialog->IsSelectingInView();
}

// The unit and title change first and the views redraw, then the stored definition and any open
// dialog are converted to the same unit.
void CKVDVDoc::OnDisplayunitsMeters() {
    SetUnits(ORQ::UNIT_M);
    UpdateAllViewsWithHint(nullptr, KVDCmd::HINT_DISPLAY_CHANGED);
    SetLocalWorldUnit(ORQ::UNIT_M);
}

void CKVDVDoc::OnDisplayunitsFeet() {
    SetUnits(ORQ::UNIT_FT);
    UpdateAllViewsWithHint(nullptr, KVDCmd::HINT_DISPLAY_CHANGED);
    SetLocalWorldUnit(ORQ::UNIT_FT);
}

void CKVDVDoc::SetLocalWorldUnit(ORQ::EUnitType unit) {
    // Converts the stored definition in place, then keeps the open dialog's unit in step with it.
    ConvertLocalWorldUnit(m_settings->LocalWorld, unit);
    if (m_localWorldDialog)
        m_localWorldDialog->SetUnit(unit);
}

void CKVDVDoc::OnZoomFit() {
    // Does nothing without a project frame or a plan view.
    IProjectFrame *frame = GetProjectFrame();
    if (frame && frame->GetPlanView())
        frame->GetPlanView()->ZoomToFit();
}

// ---- local-to-world definition and line settings ----------------------------------------------

void CKVDVDoc::OnLocalWorldDefinition() {
    // The dialog is modeless: asking again brings the open one forward instead of creating a
    // second one.
    if (m_localWorldDialog) {
        m_localWorldDialog->ShowRestored();
        return;
    }
    if (!g_localWorldFactory)
        return;
    // The factory may return null, for example from a test, and then no dialog is kept. It is told
    // whether GPS data exists.
    m_localWorldDialog =
        g_localWorldFactory(*this, GetFrame(), m_settings->LocalWorld, m_gpsInfo.HasGPSData());
    if (!m_localWorldDialog)
        return;
    // The opening state is recorded so that a later cancel can restore both the preview and the
    // stored definition.
    m_localWorldDialog->SetUnit(m_units);
    m_localWorldDialog->StorePreviewState();
    m_savedDefinition = m_settings->LocalWorld;
}

void CKVDVDoc::ApplyLocalWorldDefinition(int mode) {
    if (!m_localWorldDialog)
        return;
    // The mode is turned into flags by DecideLocalWorldApply, and they are acted on in a fixed
    // order: take the working copy, accept, close, restore, reload.
    const SLocalWorldApply what = DecideLocalWorldApply(mode);
    // This is read before closeDialog may destroy the dialog, because the working definition
    // cannot be read once it is gone.
    const bool changed = m_localWorldDialog->GetWorkingDefinition() != m_savedDefinition;
    if (what.takeWorking)
        m_settings->LocalWorld = m_localWorldDialog->GetWorkingDefinition();
    if (what.accept) {
        // The plan view's hint about points outside its drawable range may show again.
        m_gpsInfo.SetDisplayState(0);
        // Only an accepted, changed definition marks the document modified and saves the settings
        // into the data files.
        if (changed) {
            Modify(true);
            m_settings->Save(&m_dataFiles);
        }
    }
    if (what.closeDialog) {
        m_localWorldDialog->DestroyDialog();
        m_localWorldDialog.reset();
    }
    if (what.restoreSaved)
        m_settings->LocalWorld = m_savedDefinition;
    if (what.reloadAndRedraw) {
        IProjectFrame *frame = GetProjectFrame();
        // The grid is reloaded without an error report, and the restored or accepted definition is
        // converted to the display unit.
        if (frame)
            frame->ReloadDOMReportNoErrors();
        SetLocalWorldUnit(m_units);
        if (wxWindow *window = GetFrame()) {
            // Update paints at once, so the plan view has drawn before each cursor below is
            // refreshed.
            window->Refresh();
            window->Update();
        }
        // The cursor's panes are written anew for its last point, after the plan view has
        // drawn its map with the definition now in force.
        for (wxView *view : GetViewsVector())
            if (auto *plan = dynamic_cast<CKVDVView *>(view))
                plan->RefreshCursor();
    }
}

void CKVDVDoc::OnLineSettings() {
    // The dialog's Preview writes into the settings record directly; the kept copy undoes it.
    const SLineDisplayTable kept = m_settings->LineDisplay;
    SLineDisplayTable edited = kept;
    const bool ok = g_dialogs->RunLineSettings(GetFrame(), edited);
    // ResolveLineSettings decides which table stays and whether it counts as a change; the
    // settings are saved into the data files only when it does.
    const SLineSettingsOutcome outcome = ResolveLineSettings(ok, kept, edited);
    m_settings->LineDisplay = outcome.table;
    if (outcome.modified) {
        Modify(true);
        m_settings->Save(&m_dataFiles);
    }
    // The plan view keeps its map in a picture: it must draw it anew, not only repaint it.
    UpdateAllViewsWithHint(nullptr, LINE_SETTINGS_HINT);
    if (wxWindow *window = GetFrame())
        window->Refresh();
}

// Cancelling, or an unchanged configuration, leaves everything as it was; otherwise the format is
// rebuilt and the document marked modified. The configuration also goes to the INI file when the
// document closes.
void CKVDVDoc::OnEditGpsFormat() {
    DlgGPSConfig dialog(GetFrame(), &m_settings->GPSConfiguration);
    if (dialog.DoModal() != ORQ::IDOK || dialog.GetConfiguration() == m_settings->GPSConfiguration)
        return;
    m_settings->GPSConfiguration = dialog.GetConfiguration();
    m_settings->RebuildGPSFormat();
    // The GPS data converts with the new ellipsoid from now on.
    m_gpsInfo.SetLWCDefinition(&m_settings->LocalWorld);
    Modify(true);
}

// ---- new and open ---------------------------------------------------------------------------

bool CKVDVDoc::OnNewDocument() {
    // A "new" first argument on the command line makes OnFileNew record the chosen path under "NEW
    // FILE" in the registry.
    if (wxTheApp && wxTheApp->argc > 1 && wxTheApp->argv[1] == "new")
        m_newFileFlag = 1;
    if (!wxDocument::OnNewDocument())
        return false;
    // The new project's frame, made with the document, comes on the screen once the project has
    // its file: while the person names it, the open project stays in sight behind the dialog.
    auto *frame = dynamic_cast<wxMDIChildFrame *>(GetFrame());
    WindowSystem::HoldNewChildBack(frame);
    // When naming is cancelled or the template fails, this returns false and the held-back frame
    // is never shown.
    if (!OnFileNew())
        return false;
    WindowSystem::ShowHeldChild(frame);
    return true;
}

bool CKVDVDoc::OnFileNew() {
    std::string path;
    if (!g_dialogs->AskNewProjectPath(path))
        return false;
    // The template is looked for in the executable's folder; ExeDir already ends with a separator.
    const std::string templatePath = ExeDir() + CProjectLoader::kTemplateName;
    CKVDVApp *app = GetKVDVApp();
    if (!CProjectLoader::CreateFromTemplate(m_dataFiles, *m_settings, templatePath, path,
                                            app ? &app->GetINIAccess() : nullptr,
                                            GetProgramIdentity()))
        return false;
    // The GPS data works with the new project's definition and ellipsoid.
    m_gpsInfo.SetLWCDefinition(&m_settings->LocalWorld);
    // The new project is loaded into the grid before units, file name, saved state and history are
    // set, and a new project always starts in metres.
    if (IProjectFrame *frame = GetProjectFrame())
        frame->LoadKVD(path, false, true);
    SetUnits(ORQ::UNIT_M);
    SetFilename(PathToWx(m_dataFiles.GetFilePathName()), true);
    SetDocumentSaved(true);
    Modify(false);
    if (GetDocumentManager())
        GetDocumentManager()->AddFileToHistory(GetFilename());
    SetTitle();
    // Only a document created from the "new" argument writes the path; the flag is then cleared so
    // later new projects do not.
    if (m_newFileFlag)
        WriteRegString(kHandBackCompany, "NEW FILE", path, path.size() + 1);
    m_newFileFlag = 0;
    return true;
}

bool CKVDVDoc::OnOpenDocument(const wxString &file) {
    m_newFileFlag = 0;
    CKVDVApp *app = GetKVDVApp();
    // The busy indicator is begun here, and every return path below calls end() first.
    if (app)
        app->GetBusyIndicator().Begin();
    auto end = [app] {
        if (app)
            app->GetBusyIndicator().End();
    };
    const std::string path = PathFromWx(file);
    // The file is first opened as a plain stream only to test that it exists and is readable, so a
    // missing file gets this message before any loader state is touched.
    if (!std::ifstream(path, std::ios::binary).is_open()) {
        end();
        ORQ::ShowMessage("Sorry, could not open this file.\n" + path,
                         ORQ::MB_OK | ORQ::MB_ICONERROR);
        return false;
    }
    SetFilename(file, true);
    Modify(false);
    SetDocumentSaved(true);

    // The GPS-import check is passed only when the application exists and asks for it.
    const bool ok =
        CProjectLoader::Open(m_dataFiles, *m_settings, path, app && app->GetCheckGPSImport());
    if (ok) {
        m_gpsInfo.SetLWCDefinition(&m_settings->LocalWorld);
        if (wxWindow *frame = GetFrame()) {
            // The grid's reload is posted, not called, so it runs after this handler returns and
            // the document is fully open.
            wxCommandEvent reload(wxEVT_MENU, KVDCmd::ToWxId(KVDCmd::ID_RELOAD_REPORT_ERRORS));
            wxPostEvent(frame, reload);
            // The person opened the project: the grid's filling is the same operation and
            // goes on under the same dialog.
            if (app)
                app->GetBusyIndicator().HandOver();
        }
    }
    // After a HandOver, this End leaves the posted reload under the same busy indicator.
    end();
    if (ok) {
        // Title and raising follow only a successful load; after a failure the file name set above
        // stays on the document.
        SetTitle();
        if (wxWindow *frame = GetFrame())
            frame->Raise();
    }
    return ok;
}

bool CKVDVDoc::OnCloseDocument() {
    CKVDVApp *app = GetKVDVApp();
    // The GPS configuration is written to the INI file only when one is set; an empty one leaves
    // the stored value alone.
    if (app && !m_settings->GPSConfiguration.empty())
        app->GetINIAccess().WriteIni("GENERAL", "GPSConfiguration", m_settings->GPSConfiguration);
    return wxDocument::OnCloseDocument();
}

// ---- saving ---------------------------------------------------------------------------------

std::string CKVDVDoc::GetFileComment() const {
    IProjectFrame *frame = GetProjectFrame();
    // Without a project frame there are no change flags, so the comment is built from 0.
    return CProjectSaver::GetFileComment(frame ? frame->GetChangeFlags() : 0);
}

bool CKVDVDoc::CheckKVDFileOwnerCreation() {
    // Each of these builds a saver afresh over the data files and settings; no saver is kept
    // between calls.
    CProjectSaver saver(m_dataFiles, *m_settings);
    return saver.CheckKVDFileOwnerCreation();
}

bool CKVDVDoc::AddModifyBlock() {
    CProjectSaver saver(m_dataFiles, *m_settings);
    return saver.AddModifyBlock(GetFileComment());
}

bool CKVDVDoc::OnFileSave() {
    IProjectFrame *frame = GetProjectFrame();
    CProjectSaver saver(m_dataFiles, *m_settings);
    // The document stays modified when the save fails.
    if (!saver.Save(frame ? frame->GetChangeFlags() : 0))
        return false;
    Modify(false);
    return true;
}

bool CKVDVDoc::OnFileSaveAs() {
    const std::string current = m_dataFiles.GetFilePathName();
    std::string path;
    if (!g_dialogs->AskSaveAsPath(current, path))
        return false;
    const std::string question = CProjectSaver::MovedFolderQuestion(current, path);
    // An empty question means the folder did not move; otherwise anything but Yes, with No as the
    // default button, cancels before anything is written.
    if (!question.empty() && ORQ::ShowMessage(question, ORQ::MB_YESNO | ORQ::MB_ICONQUESTION |
                                                            ORQ::MB_DEFBUTTON2) != ORQ::IDYES)
        return false;
    IProjectFrame *frame = GetProjectFrame();
    CProjectSaver saver(m_dataFiles, *m_settings);
    if (!saver.SaveAs(path, frame ? frame->GetChangeFlags() : 0))
        return false;
    Modify(false);
    // The file name is taken back from the data files after the save, not from the dialog's path.
    SetFilename(PathToWx(m_dataFiles.GetFilePathName()), true);
    SetDocumentSaved(true);
    SetTitle();
    if (GetDocumentManager())
        GetDocumentManager()->AddFileToHistory(GetFilename());
    return true;
}

bool CKVDVDoc::OnSaveModified() {
    // The saver decides whether to ask; it is given the document's save and a discard that just
    // clears the modified flag.
    return CProjectSaver::SaveModified(
        IsModified(), m_dataFiles.GetFilePathName(), [this] { return OnFileSave(); },
        [this] { Modify(false); });
}

bool CKVDVDoc::Save() {
    // An unmodified document counts as saved without writing anything.
    if (!IsModified())
        return true;
    return OnFileSave();
}

bool CKVDVDoc::SaveAs() {
    return OnFileSaveAs();
}

// These three base-class hooks return false: a project is read and written only through
// CProjectLoader and CProjectSaver in the handlers above.
bool CKVDVDoc::OnSaveDocument(const wxString &) {
    return false;
}

bool CKVDVDoc::DoOpenDocument(const wxString &) {
    return false;
}

bool CKVDVDoc::DoSaveDocument(const wxString &) {
    return false;
}

// ---- GPS and topography commands of the grid's rows -----------------------------------------

void CKVDVDoc::DropLineNodes() {
    // The handles of a file object that is gone went with it.
    if (m_lineNodes && m_lineNodesFileGeneration != m_dataFiles.GetFileGeneration())
        m_lineNodes->Forget();
    // Resetting runs the index's destructor, which releases its handles on the file unless Forget
    // was called above.
    m_lineNodes.reset();
}

const CLineNodes *CKVDVDoc::LineNodes() {
    // The index is reused only while the data files keep the same generation and the same file
    // object; when either changes, it is dropped and built anew.
    if (m_lineNodes && (m_lineNodesGeneration != m_dataFiles.GetGeneration() ||
                        m_lineNodes->File() != m_dataFiles.GetKvdXmlFile()))
        DropLineNodes();
    // Stays null while no project file is open. The file generation is recorded separately, so
    // DropLineNodes can tell a file object that was replaced from one that was only edited.
    if (!m_lineNodes && m_dataFiles.GetKvdXmlFile()) {
        m_lineNodes = std::make_unique<CLineNodes>(m_dataFiles.GetKvdXmlFile());
        m_lineNodesGeneration = m_dataFiles.GetGeneration();
        m_lineNodesFileGeneration = m_dataFiles.GetFileGeneration();
    }
    return m_lineNodes.get();
}

bool CKVDVDoc::AttachDataFile(int kind, const char *, SGridInfo &row) {
    // The path argument is ignored. A single given row is attached without a reload, as a grid
    // load needs, because the load rebuilds and reloads by itself.
    return CGpsCommands(GpsHost()).AttachDataFile(kind, false, &row);
}

void CKVDVDoc::RecoverDataFile(int kind, SGridInfo &row) {
    CGpsCommands(GpsHost()).RecoverDataFile(kind, &row, false);
}

IGpsCommandHost &CKVDVDoc::GpsHost() {
    // Created on first use and kept for the document's lifetime, because commands keep the host
    // for the outcome of a load's line writes.
    if (!m_gpsHost)
        m_gpsHost = std::make_unique<CGpsHost>(*this);
    return *m_gpsHost;
}

void CKVDVDoc::RunGpsCommand(const std::function<void(CGpsCommands &)> &command, bool writesLines) {
    // The grid's status cells reach the commands without their menu rules.
    if (IsSelectingInView())
        return;
    // A project on a stick or share mounted read-only: one message for the command rather than
    // one failed write of every line.
    std::string why;
    // With no project path, the folder is empty and the writability check is skipped.
    const std::string folder = ORQ::FolderOf(m_dataFiles.GetFilePathName());
    // Commands that pass false for writesLines, the detaches, only edit project entries and skip
    // this check.
    if (writesLines && !folder.empty() && !ORQ::FolderMayBeWritten(folder, &why)) {
        ORQ::ShowMessage(folder + CGpsCommands::kLinesNotWritable + "\n" + why,
                         ORQ::MB_OK | ORQ::MB_ICONWARNING);
        return;
    }
    CGpsCommands commands(GpsHost());
    command(commands);
}

void CKVDVDoc::OnEditGpsAttach() {
    RunGpsCommand([this](CGpsCommands &c) {
        // Attaching reloads on its own; if it leaves GPS data in a project where GPS was off, the
        // definition is reset and the grid reloaded a second time so that the change shows.
        c.AttachDataFile(DFK_GPS, true, nullptr);
        // The first GPS of a project switches GPS on, with a definition to be fitted anew.
        if (m_gpsInfo.HasGPSData() && m_settings->LocalWorld.EnableGPS == 0) {
            m_gpsInfo.ResetLWCDefinition(1);
            GpsHost().ReloadReportErrors();
        }
    });
}

void CKVDVDoc::OnEditGpsDetach() {
    // Detaching removes only the project's data-file entry, so no line file is written.
    RunGpsCommand([](CGpsCommands &c) { c.DetachDataFile(DFK_GPS); }, false);
}

void CKVDVDoc::OnEditGpsMerge() {
    RunGpsCommand([](CGpsCommands &c) { c.MergeDataFile(DFK_GPS, nullptr, false, false); });
}

void CKVDVDoc::OnEditGpsRemove() {
    // The same merge with clear set removes the kind's values from the lines' .hd and .dt1 files
    // instead of writing them.
    RunGpsCommand([](CGpsCommands &c) { c.MergeDataFile(DFK_GPS, nullptr, true, false); });
}

void CKVDVDoc::OnEditGpsRecover() {
    RunGpsCommand([](CGpsCommands &c) { c.RecoverDataFile(DFK_GPS, nullptr, true); });
}

void CKVDVDoc::OnEditTopoAttach() {
    RunGpsCommand([](CGpsCommands &c) { c.AttachDataFile(DFK_TOPO, true, nullptr); });
}

void CKVDVDoc::OnEditTopoDetach() {
    RunGpsCommand([](CGpsCommands &c) { c.DetachDataFile(DFK_TOPO); }, false);
}

void CKVDVDoc::OnEditTopoMerge() {
    RunGpsCommand([](CGpsCommands &c) { c.MergeDataFile(DFK_TOPO, nullptr, false, false); });
}

void CKVDVDoc::OnEditTopoRemove() {
    RunGpsCommand([](CGpsCommands &c) { c.MergeDataFile(DFK_TOPO, nullptr, true, false); });
}

void CKVDVDoc::OnEditTopoMergeGpsElevation() {
    // The topography merge with gpsElevation set writes the GPS elevations in as the topography.
    RunGpsCommand([](CGpsCommands &c) { c.MergeDataFile(DFK_TOPO, nullptr, false, true); });
}

void CKVDVDoc::OnEditTopoRecover() {
    RunGpsCommand([](CGpsCommands &c) { c.RecoverDataFile(DFK_TOPO, nullptr, true); });
}

// ---- command routing ------------------------------------------------------------------------

void CKVDVDoc::OnCommand(wxCommandEvent &event) {
    // Without a frame or plan view, the zoom and pan cases below do nothing.
    IProjectFrame *frame = GetProjectFrame();
    IPlanViewCommands *plan = frame ? frame->GetPlanView() : nullptr;
    switch (KVDCmd::FromWxId(event.GetId())) {
    case KVDCmd::ID_FILE_SAVE:
        OnFileSave();
        break;
    case KVDCmd::ID_FILE_SAVE_AS:
        OnFileSaveAs();
        break;
    case KVDCmd::ID_DISPLAYUNITS_METERS:
        OnDisplayunitsMeters();
        break;
    case KVDCmd::ID_DISPLAYUNITS_FEET:
        OnDisplayunitsFeet();
        break;
    case KVDCmd::ID_VIEW_FIDUCIAL_TEXT:
        // Toggles only the fiducial text, while showing fiducials stays as it is.
        m_showFiducialText = !m_showFiducialText;
        UpdateAllViewsWithHint(nullptr, KVDCmd::HINT_DISPLAY_CHANGED);
        break;
    case KVDCmd::ID_VIEW_DISPLAY_FIDUCIALS:
        m_showFiducials = !m_showFiducials;
        // Hiding fiducials also hides their text, and showing them shows the text again.
        m_showFiducialText = m_showFiducials;
        UpdateAllViewsWithHint(nullptr, KVDCmd::HINT_DISPLAY_CHANGED);
        break;
    case KVDCmd::ID_ZOOM_FIT:
        OnZoomFit();
        break;
    case KVDCmd::ID_ZOOM_AREA:
        if (plan)
            plan->ToggleZoomArea();
        break;
    case KVDCmd::ID_ZOOM_IN:
        if (plan)
            plan->ZoomIn();
        break;
    case KVDCmd::ID_ZOOM_OUT:
        if (plan)
            plan->ZoomOut();
        break;
    case KVDCmd::ID_PAN:
        if (plan)
            plan->TogglePan();
        break;
    case KVDCmd::ID_LOCAL_WORLD_DEFINITION:
        OnLocalWorldDefinition();
        break;
    case KVDCmd::ID_LINE_SETTINGS:
        OnLineSettings();
        break;
    case KVDCmd::ID_EDIT_GPS_FORMAT:
        OnEditGpsFormat();
        break;
    case KVDCmd::ID_EDIT_GPS_ATTACH:
        OnEditGpsAttach();
        break;
    case KVDCmd::ID_EDIT_GPS_DETACH:
        OnEditGpsDetach();
        break;
    case KVDCmd::ID_EDIT_GPS_MERGE:
        OnEditGpsMerge();
        break;
    case KVDCmd::ID_EDIT_GPS_REMOVE:
        OnEditGpsRemove();
        break;
    case KVDCmd::ID_EDIT_GPS_RECOVER:
        OnEditGpsRecover();
        break;
    case KVDCmd::ID_EDIT_TOPO_ATTACH:
        OnEditTopoAttach();
        break;
    case KVDCmd::ID_EDIT_TOPO_DETACH:
        OnEditTopoDetach();
        break;
    case KVDCmd::ID_EDIT_TOPO_MERGE:
        OnEditTopoMerge();
        break;
    case KVDCmd::ID_EDIT_TOPO_REMOVE:
        OnEditTopoRemove();
        break;
    case KVDCmd::ID_EDIT_TOPO_MERGE_GPS_ELEVATION:
        OnEditTopoMergeGpsElevation();
        break;
    case KVDCmd::ID_EDIT_TOPO_RECOVER:
        OnEditTopoRecover();
        break;
    default:
        // Ids not handled here are skipped, so the event goes on to other handlers.
        event.Skip();
        break;
    }
}

void CKVDVDoc::CommandUi(wxUpdateUIEvent &event) {
    IProjectFrame *frame = GetProjectFrame();
    IPlanViewCommands *plan = frame ? frame->GetPlanView() : nullptr;
    // The state is gathered into one value and passed to DecideCommandUi, which holds the enable
    // and check rules.
    SDocCommandState state;
    state.hasFrame = frame != nullptr;
    state.selectingInView = IsSelectingInView();
    state.hasRows = frame && frame->GetNumRows() > 0;
    state.fiducialsPresent = m_fiducialsPresent;
    state.showFiducials = m_showFiducials;
    state.showFiducialText = m_showFiducialText;
    state.gprLayerOn = m_settings->LineDisplay.LayerShown[LINE_KIND_LOCAL_XY];
    state.zoomAreaMode = plan && plan->IsZoomAreaMode();
    state.panChecked = plan && plan->IsPanMode();
    state.modified = IsModified();
    state.hasPath = !m_dataFiles.GetFilePathName().empty();
    state.unit = m_units;
    state.localWorldDialogOpen = m_localWorldDialog != nullptr;
    state.enableGPS = m_settings->LocalWorld.EnableGPS;
    const int id = KVDCmd::FromWxId(event.GetId());
    // Only commands that act on selected rows get the selected rows copied, so other update events
    // do not walk the grid.
    auto *child = IsSelectedRowsCommand(id) ? dynamic_cast<CChildFrame *>(GetFrame()) : nullptr;
    if (child)
        if (KVDGridView *grid = child->GetGridView())
            for (int i = 0; i < grid->GetNumRows(); ++i)
                if (grid->IsRowSelected(i))
                    state.rows.Add(*grid->GetRowInfo(i));
    const SCommandUi ui = DecideCommandUi(id, state);
    // Ids that the rules do not handle are skipped, so another handler can decide them.
    if (!ui.handled) {
        event.Skip();
        return;
    }
    event.Enable(ui.enable);
    // The check mark is touched only for commands that have one.
    if (ui.setCheck)
        event.Check(ui.check);
}
