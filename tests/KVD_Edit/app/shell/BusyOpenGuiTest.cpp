// Opening a large project as a person does: the program in a process of its own on a desktop
// with a window manager, the project on its command line, and the screen read from the X server
// about every 100 ms until the program is idle again. One "Processing" dialog stands from the
// start of the open to the filled grid, moving all the time, over a main window that is painted;
// when it goes nothing of it stays on the screen, also when the window manager comes late to
// take it down (as on a loaded machine); and a question asked during the open stands above it.

#include "KVD_Edit/platform/SettingsFolder.h"
#include "tests/support/GridProject.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/Desktop.h"
#include "tests/support/gui/GuiHarness.h"
#include "tests/support/gui/ProcessHold.h"
#include "tests/support/gui/ProgramProcess.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/gui/XProperty.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace kvdtest;
using namespace kvdtest::gui;

namespace {

using Clock = std::chrono::steady_clock;

// A surveyor's large project; smaller in the sanitizer build, where everything runs slower.
constexpr int kLines = kSanitizedBuild ? 1500 : 10000;
constexpr int kGpsLines = kSanitizedBuild ? 400 : 1500;
// How soon the windows under the dialog show their own picture again once it went. The
// sanitizer build paints the grid and the plan several times slower (every allocation of the
// drawing is traced), so it is given longer; what is checked stays the same.
constexpr std::chrono::milliseconds kRepaintedWithin{kSanitizedBuild ? 1500 : 200};
// How long after the main window is first seen it may still be black (mapped, not yet painted):
// in the plain build only the first capture that sees it may fall into that moment; the
// sanitizer build's first paint takes longer than a capture's period.
constexpr std::chrono::milliseconds kFirstPaintWithin{kSanitizedBuild ? 1000 : 0};

// The end of the open on a machine that gets busy as the dialog goes, in the test that makes it
// so. The window manager takes the dialog's frame down kManagerLate after the program withdrew
// the dialog. From that withdrawal on, for kSlowFor, the program runs 1 ms of every
// kSlowPeriodHeldMs while the manager waits and of every kSlowPeriodMs after, so that the first
// drawing of the filled grid and map (as large as kBusyEndLines makes it) still runs when the
// frame goes, as on a busy machine. The sanitizer build opens a project of that size too slowly
// and, slowed further, stretches even the quick paint of the uncovered part past the bound: it
// opens the smaller project of the other tests and runs at its own pace once the manager goes
// on, which checks the same order of the end with a shorter drawing after it; there the paint
// of the uncovered part alone takes about half a second (every allocation of the drawing is
// traced), and the bound is wider.
// The windows under the dialog show their own picture again within kLateRepaintWithin of the
// frame's going, in either build: the program paints them before it goes on.
constexpr std::chrono::milliseconds kManagerLate{600};
constexpr std::chrono::milliseconds kSlowFor{2500};
constexpr int kSlowPeriodHeldMs = 16;
constexpr int kSlowPeriodMs = kSanitizedBuild ? 1 : 3;
constexpr std::chrono::milliseconds kLateRepaintWithin{kSanitizedBuild ? 1000 : 200};
constexpr int kBusyEndLines = kSanitizedBuild ? kLines : 60000;

constexpr const char *kBusyTitle = "Processing";

// ---- what the X server shows ---------------------------------------------------------------

std::vector<long> Longs(const std::vector<unsigned char> &bytes) {
    std::vector<long> values(bytes.size() / sizeof(long));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = reinterpret_cast<const long *>(bytes.data())[i];
    return values;
}

// A managed window on the screen.
struct SClient {
    Window id = None;
    Window frameId = None; // the manager's frame around it (the window itself when it has none)
    std::string title;
    bool dialog = false; // a dialog by its window type (the main frame is a normal window)
    wxRect frame;        // with the manager's decorations; empty while not viewable
};

// The ancestor of a window just below the root window: the window manager's frame around it.
Window FrameWindow(::Display *display, Window window) {
    for (;;) {
        Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return None;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            return window;
        window = parent;
    }
}

bool Viewable(::Display *display, Window window) {
    XWindowAttributes attributes;
    return window != None && XGetWindowAttributes(display, window, &attributes) &&
           attributes.map_state == IsViewable;
}

// The program's windows come and go while the test looks at them: a window that went between
// the manager's list and the question about it is no error of the test. Installed for the life
// of the object, for every connection of the process.
class CGoneWindowsIgnored {
public:
    CGoneWindowsIgnored() : m_previous(XSetErrorHandler(&Ignore)) {}
    ~CGoneWindowsIgnored() { XSetErrorHandler(m_previous); }
    CGoneWindowsIgnored(const CGoneWindowsIgnored &) = delete;
    CGoneWindowsIgnored &operator=(const CGoneWindowsIgnored &) = delete;

private:
    static int Ignore(::Display *, XErrorEvent *) { return 0; }
    XErrorHandler m_previous;
};

// The managed windows that are viewable now, bottom to top.
std::vector<SClient> Clients(::Display *display) {
    std::vector<SClient> clients;
    const Atom dialogType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    for (long id : Longs(WindowProperty(display, DefaultRootWindow(display),
                                        "_NET_CLIENT_LIST_STACKING", XA_WINDOW))) {
        SClient client;
        client.id = static_cast<Window>(id);
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, client.id, &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        const std::vector<unsigned char> name = WindowProperty(
            display, client.id, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False));
        client.title.assign(name.begin(), name.end());
        for (long type : Longs(WindowProperty(display, client.id, "_NET_WM_WINDOW_TYPE", XA_ATOM)))
            client.dialog = client.dialog || static_cast<Atom>(type) == dialogType;
        int x = 0, y = 0;
        Window child = None;
        XTranslateCoordinates(display, client.id, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        long extents[4] = {0, 0, 0, 0}; // left, right, top, bottom
        const std::vector<long> frame =
            Longs(WindowProperty(display, client.id, "_NET_FRAME_EXTENTS", XA_CARDINAL));
        for (size_t i = 0; i < 4 && i < frame.size(); ++i)
            extents[i] = frame[i];
        client.frame =
            wxRect(x - extents[0], y - extents[2], attributes.width + extents[0] + extents[1],
                   attributes.height + extents[2] + extents[3]);
        client.frameId = FrameWindow(display, client.id);
        clients.push_back(client);
    }
    return clients;
}

bool IsBusy(const SClient &client) {
    return client.title.find(kBusyTitle) != std::string::npos;
}

// The whole screen as 0xRRGGBB pixels.
struct SScreen {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    std::vector<uint32_t> Cut(const wxRect &rect) const {
        std::vector<uint32_t> part;
        const wxRect r = wxRect(rect).Intersect(wxRect(0, 0, width, height));
        for (int y = r.y; y < r.GetBottom() + 1; ++y)
            for (int x = r.x; x < r.GetRight() + 1; ++x)
                part.push_back(At(x, y));
        return part;
    }
    wxImage Image() const {
        wxImage image(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t p = At(x, y);
                image.SetRGB(x, y, p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
            }
        return image;
    }
};

SScreen GrabAll(::Display *display) {
    SScreen screen;
    XWindowAttributes attributes;
    const Window root = DefaultRootWindow(display);
    XGetWindowAttributes(display, root, &attributes);
    XImage *shot = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!shot)
        return screen;
    screen.width = attributes.width;
    screen.height = attributes.height;
    screen.pixels.resize(static_cast<size_t>(screen.width) * screen.height);
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            screen.pixels[static_cast<size_t>(y) * screen.width + x] =
                shot->bits_per_pixel == 32
                    ? reinterpret_cast<const uint32_t *>(shot->data + y * shot->bytes_per_line)[x] &
                          0xFFFFFF
                    : static_cast<uint32_t>(XGetPixel(shot, x, y) & 0xFFFFFF);
    XDestroyImage(shot);
    return screen;
}

// The share of black pixels of the main window outside the rectangle hidden (every fourth
// pixel of every fourth row).
double BlackShare(const SScreen &screen, const wxRect &main, const wxRect &hidden) {
    size_t black = 0, all = 0;
    const wxRect r = wxRect(main).Intersect(wxRect(0, 0, screen.width, screen.height));
    for (int y = r.y; y <= r.GetBottom(); y += 4)
        for (int x = r.x; x <= r.GetRight(); x += 4) {
            if (hidden.Contains(x, y))
                continue;
            ++all;
            black += screen.At(x, y) == 0;
        }
    return all ? static_cast<double>(black) / all : 0;
}

// ---- watching an open ----------------------------------------------------------------------

// One look at the screen.
struct SCapture {
    Clock::time_point at;
    std::vector<SClient> busy;     // the busy dialogs on the screen
    bool busyFramed = false;       // the frame of a busy dialog seen before is on the screen
    std::vector<SClient> others;   // other dialogs (questions, messages)
    wxRect main;                   // the main window (empty before it shows)
    wxRect watched;                // the busy dialog's place (its last place once it went)
    std::vector<uint32_t> picture; // what the screen shows there
    double black = 0;              // black share of the main window beside the busy dialog
    std::vector<uint32_t> grid;    // a strip of the line grid, left of the dialog's place
};

// A strip of the main window's left part, where the line grid shows its rows.
wxRect GridStrip(const wxRect &main) {
    return wxRect(main.x + 20, main.y + main.height / 4, main.width / 5, main.height / 2);
}

// The program opened with a project on its command line, the screen read about every 100 ms
// until the busy dialog went and the screen stood still for a while, or until timeoutMs.
struct SOpenWatch {
    std::vector<SCapture> captures;
    std::string errors;                                           // the program's error output
    std::function<void(::Display *, const SCapture &)> onCapture; // may answer a question
    std::function<void()> beforeEnd; // runs after the last capture, while the program still runs
};

void WatchOpen(const CDesktop &desktop, const std::string &project, SOpenWatch &watch,
               const std::string &artifact, int timeoutMs) {
    TempDir home;
    const std::string folder = home.File("config") + "/Brenwick/KVD_Edit";
    ASSERT_TRUE(EnsureFolder(folder));
    const std::string errors = home.File("errors.txt");
    ::Display *display = XOpenDisplay(desktop.Display().c_str());
    ASSERT_NE(nullptr, display);
    {
        CProgramProcess program(home.File("config"), {project}, {desktop.Display(), errors});
        ASSERT_TRUE(program.Started()) << ProgramPath();
        const auto start = Clock::now();
        wxRect lastBusy;
        std::set<Window> busyFrames;
        bool seen = false, savedFirst = false, savedGone = false;
        Clock::time_point gone{};
        std::vector<uint32_t> still;
        Clock::time_point stillSince = Clock::now();
        while (Clock::now() - start < std::chrono::milliseconds(timeoutMs)) {
            const auto next = Clock::now() + std::chrono::milliseconds(100);
            SCapture capture;
            capture.at = Clock::now();
            for (const SClient &client : Clients(display)) {
                if (IsBusy(client))
                    capture.busy.push_back(client);
                else if (client.dialog)
                    capture.others.push_back(client);
                else if (client.title.find("KVD_Edit") != std::string::npos)
                    capture.main = client.frame;
            }
            for (const SClient &busy : capture.busy)
                busyFrames.insert(busy.frameId);
            // The manager may leave the frame on the screen a while after the window in it went.
            for (Window frame : busyFrames)
                capture.busyFramed = capture.busyFramed || Viewable(display, frame);
            const SScreen screen = GrabAll(display);
            if (!capture.busy.empty())
                lastBusy = capture.busy.front().frame;
            capture.watched = lastBusy;
            if (!lastBusy.IsEmpty())
                capture.picture = screen.Cut(lastBusy);
            if (!capture.main.IsEmpty())
                capture.grid = screen.Cut(GridStrip(capture.main));
            if (!capture.main.IsEmpty())
                capture.black =
                    BlackShare(screen, capture.main, capture.busy.empty() ? wxRect() : lastBusy);
            if (!capture.busy.empty() && !savedFirst) {
                SaveArtifact(screen.Image(), artifact + "_first");
                savedFirst = true;
            }
            seen = seen || !capture.busy.empty();
            // The busy dialog steps aside while a question is asked and comes back after the
            // answer: the dialog has gone once neither it nor a question stands.
            if (!capture.busy.empty() || !capture.others.empty())
                gone = Clock::time_point{};
            if (seen && capture.busy.empty() && capture.others.empty() &&
                gone == Clock::time_point{}) {
                gone = capture.at;
                SaveArtifact(screen.Image(), artifact + "_gone");
            }
            if (gone != Clock::time_point{} && !savedGone &&
                capture.at - gone >= std::chrono::milliseconds(200)) {
                SaveArtifact(screen.Image(), artifact + "_after");
                savedGone = true;
            }
            watch.captures.push_back(capture);
            if (watch.onCapture)
                watch.onCapture(display, capture);
            // The end: the dialog went a second ago and the screen has stood still since.
            if (screen.pixels != still) {
                still = screen.pixels;
                stillSince = capture.at;
            }
            if (gone != Clock::time_point{} &&
                capture.at - gone > std::chrono::milliseconds(1000) &&
                capture.at - stillSince > std::chrono::milliseconds(800))
                break;
            std::this_thread::sleep_until(next);
        }
        SaveArtifact(GrabAll(display).Image(), artifact + "_idle");
        if (watch.beforeEnd)
            watch.beforeEnd();
    }
    XCloseDisplay(display);
    watch.errors = ReadFile(errors);
}

// The captures from the first with a busy dialog to the last with one.
std::pair<size_t, size_t> BusySpan(const std::vector<SCapture> &captures) {
    size_t first = captures.size(), last = captures.size();
    for (size_t i = 0; i < captures.size(); ++i)
        if (!captures[i].busy.empty()) {
            if (first == captures.size())
                first = i;
            last = i;
        }
    return {first, last};
}

std::string Seconds(const SCapture &capture, const SCapture &start) {
    return std::to_string(
               std::chrono::duration_cast<std::chrono::milliseconds>(capture.at - start.at)
                   .count()) +
           " ms";
}

// Nothing of the busy dialog's last picture stays where it stood: from within after went on,
// the pixels where that picture (seen at capture last) differs from what the place shows at the
// end must not show it. With endMayStillDraw the watch may have ended before the program was
// done: at most a tenth of the place may show what the dialog showed, which what lies beneath it
// (a white map, the grid's rows) shows in a few pixels only.
void ExpectNothingOfTheDialogLeft(const std::vector<SCapture> &all, size_t last,
                                  Clock::time_point went, std::chrono::milliseconds within,
                                  bool endMayStillDraw = false) {
    const SCapture &lastSeen = all[last];
    const SCapture &end = all.back();
    ASSERT_EQ(lastSeen.picture.size(), end.picture.size());
    for (size_t i = last + 1; i < all.size(); ++i) {
        const SCapture &c = all[i];
        if (c.at - went < within || c.picture.size() != end.picture.size())
            continue;
        size_t differing = 0, remaining = 0;
        for (size_t p = 0; p < end.picture.size(); ++p)
            if (endMayStillDraw || lastSeen.picture[p] != end.picture[p]) {
                ++differing;
                remaining += c.picture[p] == lastSeen.picture[p];
            }
        EXPECT_LT(remaining, differing / (endMayStillDraw ? 10 : 50) + 1)
            << "the dialog's picture still showed " << Seconds(c, lastSeen)
            << " after its last sight, "
            << std::chrono::duration_cast<std::chrono::milliseconds>(c.at - went).count()
            << " ms after its window went (" << remaining << " of " << differing << " pixels)";
    }
}

// Makes the machine busy as the busy dialog goes: holds the desktop's window manager still from
// the time the dialog stands over the main window until kManagerLate after the program withdrew
// it, and from that withdrawal on lets the program run only part of the time for kSlowFor. The
// manager takes the dialog's frame off the screen later than the program asked, and the program
// works slowly meanwhile, as on a machine busy with other work, whatever the program does.
class CBusyMachineAtTheEnd {
public:
    explicit CBusyMachineAtTheEnd(const CDesktop &desktop)
        : m_manager("openbox", desktop.Display()), m_program("KVD_Edit", desktop.Display()),
          m_display(desktop.Display()) {
        if (m_manager.Find())
            m_thread = std::thread([this] { Run(); });
    }
    ~CBusyMachineAtTheEnd() { Stop(); }
    CBusyMachineAtTheEnd(const CBusyMachineAtTheEnd &) = delete;
    CBusyMachineAtTheEnd &operator=(const CBusyMachineAtTheEnd &) = delete;

    bool ManagerFound() { return m_manager.Find(); }
    void Stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        m_manager.Release();
        m_program.Release();
    }
    // Whether the program withdrew the dialog while the manager was held, and was slowed after.
    bool Happened() const { return m_happened; }

private:
    void Run() {
        ::Display *display = XOpenDisplay(m_display.c_str());
        if (!display)
            return;
        const Window dialog = WaitForDialogOverMain(display);
        if (dialog != None && m_program.Find()) {
            // Told of the withdrawal by the X server at once, not by the next look at it.
            XSelectInput(display, dialog, StructureNotifyMask);
            XSync(display, False);
            if (Viewable(display, dialog) && m_manager.Hold() && WaitForWithdrawal(display, dialog))
                SlowDown();
            m_manager.Release();
            m_program.Release();
        }
        XCloseDisplay(display);
    }

    // The program runs 1 ms of every kSlowPeriodHeldMs, of every kSlowPeriodMs once the manager
    // goes on after kManagerLate (a period of 1 ms: all the time).
    void SlowDown() {
        const auto withdrawn = Clock::now();
        while (!m_stop && Clock::now() - withdrawn < kSlowFor) {
            const bool held = Clock::now() - withdrawn < kManagerLate;
            if (!held)
                m_manager.Release();
            m_program.Release();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const int period = held ? kSlowPeriodHeldMs : kSlowPeriodMs;
            if (period > 1) {
                m_program.Hold();
                std::this_thread::sleep_for(std::chrono::milliseconds(period - 1));
            }
        }
        m_happened = true;
    }

    // The busy dialog, once it and the main window are on the screen, framed by the manager.
    Window WaitForDialogOverMain(::Display *display) {
        while (!m_stop) {
            Window dialog = None;
            bool main = false;
            for (const SClient &client : Clients(display)) {
                if (IsBusy(client) && client.frameId != client.id)
                    dialog = client.id;
                else if (!client.dialog && client.title.find("KVD_Edit") != std::string::npos)
                    main = true;
            }
            if (dialog != None && main)
                return dialog;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return None;
    }

    bool WaitForWithdrawal(::Display *display, Window dialog) {
        while (!m_stop) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if ((event.type == UnmapNotify && event.xunmap.window == dialog) ||
                    (event.type == DestroyNotify && event.xdestroywindow.window == dialog))
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    CProcessHold m_manager, m_program;
    std::string m_display;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_happened{false};
};

} // namespace

TEST(BusyOpenGui, OneMovingDialogFromOpenToFilledGridAndNothingLeftAfter) {
    CDesktop desktop;
    ASSERT_TRUE(desktop.Started()) << desktop.Problem();
    TempDir data;
    GridProjectLayout layout = ManyLines(kLines);
    // Fiducials on every line: the open renews them, which reloads the grid once more.
    for (GridLineLayout &line : layout.lines)
        line.fidComment = "1:Start";
    const std::string project = WriteGridProject(data.Path(), layout);

    SOpenWatch watch;
    // The watch ends a second after the dialog went; a loaded machine may take over 45 s to
    // get there in a sanitized build.
    WatchOpen(desktop, project, watch, "BusyOpen", 90000);
    const std::vector<SCapture> &all = watch.captures;
    ASSERT_FALSE(all.empty());
    const auto [first, last] = BusySpan(all);
    ASSERT_LT(first, all.size()) << "no busy dialog was seen during the open";
    ASSERT_LT(last + 1, all.size()) << "the busy dialog never went";

    std::set<Window> dialogs;
    std::set<std::vector<uint32_t>> pictures;
    const SCapture *mainFirstSeen = nullptr;
    for (size_t i = 0; i < all.size(); ++i) {
        const SCapture &c = all[i];
        EXPECT_LE(c.busy.size(), 1u) << "two busy dialogs at once at " << Seconds(c, all[0]);
        for (const SClient &busy : c.busy)
            dialogs.insert(busy.id);
        if (i >= first && i <= last) {
            EXPECT_EQ(1u, c.busy.size())
                << "the busy dialog was away at " << Seconds(c, all[0]) << " during the open";
            if (!c.busy.empty())
                pictures.insert(c.picture);
        }
        // A window is black from its mapping to its first paint: the capture that first sees
        // the main window may fall into that moment, no later one (kFirstPaintWithin).
        if (c.main.IsEmpty())
            continue;
        if (!mainFirstSeen) {
            mainFirstSeen = &c;
        } else if (c.at - mainFirstSeen->at > kFirstPaintWithin) {
            EXPECT_LT(c.black, 0.5) << "the main window was mostly black at " << Seconds(c, all[0])
                                    << ", " << Seconds(c, *mainFirstSeen) << " after it came";
        }
    }
    EXPECT_EQ(1u, dialogs.size()) << "one busy dialog window for the whole open";
    EXPECT_GE(pictures.size(), 3u)
        << "the busy dialog moved during the open (" << last - first + 1 << " captures)";

    ExpectNothingOfTheDialogLeft(all, last, all[last + 1].at, kRepaintedWithin);

    // The grid was filled when the dialog went: the main window beside the dialog's place
    // shows then what it shows at the end.
    const SCapture &end = all.back();
    const SCapture &after = all[last + 1];
    ASSERT_FALSE(after.main.IsEmpty());
    ASSERT_EQ(after.grid.size(), end.grid.size());
    size_t same = 0;
    for (size_t p = 0; p < end.grid.size(); ++p)
        same += after.grid[p] == end.grid[p];
    EXPECT_GT(same, end.grid.size() * 95 / 100)
        << "the grid showed its rows only after the dialog went";
    EXPECT_TRUE(watch.errors.find("CRITICAL") == std::string::npos) << watch.errors;
    RecordProperty("busy_captures", static_cast<int>(last - first + 1));
}

TEST(BusyOpenGui, GpsQuestionStandsAboveTheDialogAndTheOpenGoesOnUnderIt) {
    CDesktop desktop;
    ASSERT_TRUE(desktop.Started()) << desktop.Problem();
    TempDir data;
    GridProjectLayout layout = ManyLines(kGpsLines);
    for (GridLineLayout &line : layout.lines)
        line.gpsBeside = true;
    const std::string project = WriteGridProject(data.Path(), layout);

    SOpenWatch watch;
    bool answered = false;
    Window question = None;
    Clock::time_point answeredAt{};
    watch.onCapture = [&](::Display *display, const SCapture &capture) {
        if (capture.others.empty() ||
            (answered && capture.at - answeredAt < std::chrono::milliseconds(1500)))
            return;
        // The question has come: it gets the keyboard and Return answers its default, Yes.
        // Answered again while it stays: on a loaded machine it takes the keyboard late.
        question = capture.others.back().id;
        XSetInputFocus(display, question, RevertToParent, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SaveArtifact(GrabAll(display).Image(), "BusyOpenGpsQuestion_question");
        const KeyCode enter = XKeysymToKeycode(display, XK_Return);
        XTestFakeKeyEvent(display, enter, True, CurrentTime);
        XTestFakeKeyEvent(display, enter, False, CurrentTime);
        XSync(display, False);
        answered = true;
        answeredAt = Clock::now();
    };
    WatchOpen(desktop, project, watch, "BusyOpenGpsQuestion", 40000);
    const std::vector<SCapture> &all = watch.captures;
    ASSERT_TRUE(answered) << "no question came during the open";

    std::set<Window> dialogs;
    size_t askedAt = all.size(), goneAt = all.size();
    for (size_t i = 0; i < all.size(); ++i) {
        const SCapture &c = all[i];
        for (const SClient &busy : c.busy)
            dialogs.insert(busy.id);
        bool asking = false;
        for (const SClient &other : c.others) {
            asking = asking || other.id == question;
            for (const SClient &busy : c.busy)
                EXPECT_FALSE(busy.frame.Intersects(other.frame))
                    << "the busy dialog covered the question at " << Seconds(c, all[0]);
        }
        if (asking && askedAt == all.size())
            askedAt = i;
        if (!asking && askedAt < all.size() && goneAt == all.size())
            goneAt = i;
    }
    ASSERT_LT(goneAt, all.size()) << "the question stayed after the answer";
    bool backAfter = false;
    for (size_t i = goneAt; i < all.size(); ++i)
        backAfter = backAfter || !all[i].busy.empty();
    EXPECT_TRUE(backAfter) << "the open went on without the busy dialog after the answer";
    EXPECT_EQ(1u, dialogs.size()) << "one busy dialog window for the whole open";
}

// Runs only when asked for (KVD_TIMED_WINDOW_TESTS=1): its bound is a time on the screen, and
// the margin between the fault (the picture stays as long as the map's first drawing runs) and
// the program's repaint is a few hundred milliseconds on a quiet machine. On a machine several
// times slower, or busy with the rest of the suite, the machine decides the outcome, not the
// program.
TEST(BusyOpenGui, NothingOfTheDialogStaysWhenTheMachineIsBusyAsItGoes) {
    if (!std::getenv("KVD_TIMED_WINDOW_TESTS"))
        GTEST_SKIP() << "a timed test of a loaded machine: KVD_TIMED_WINDOW_TESTS=1 runs it";
    CDesktop desktop;
    ASSERT_TRUE(desktop.Started()) << desktop.Problem();
    CGoneWindowsIgnored ignored;
    TempDir data;
    const std::string project = WriteGridProject(data.Path(), ManyLines(kBusyEndLines));

    CBusyMachineAtTheEnd busyMachine(desktop);
    ASSERT_TRUE(busyMachine.ManagerFound()) << "the desktop's window manager was not found";
    SOpenWatch watch;
    // Nothing is held or slowed once the program is gone: its process id may serve another.
    watch.beforeEnd = [&busyMachine] { busyMachine.Stop(); };
    WatchOpen(desktop, project, watch, "BusyOpenBusyMachine", 45000);
    ASSERT_TRUE(busyMachine.Happened())
        << "the busy dialog did not go while the window manager was held";
    const std::vector<SCapture> &all = watch.captures;
    const auto [first, last] = BusySpan(all);
    ASSERT_LT(first, all.size()) << "no busy dialog was seen during the open";
    // The dialog's window went when the manager took its frame off the screen.
    size_t went = last + 1;
    while (went < all.size() && all[went].busyFramed)
        ++went;
    ASSERT_LT(went + 1, all.size()) << "the busy dialog's frame never went";
    ExpectNothingOfTheDialogLeft(all, last, all[went].at, kLateRepaintWithin, true);
    EXPECT_TRUE(watch.errors.find("CRITICAL") == std::string::npos) << watch.errors;
}

namespace {

// The start-up whose window manager comes late: held still from before the program starts until
// a while after the program made its busy dialog's window, so that the manager frames and maps
// the dialog while the open runs. Its inside is drawn within kDrawnWithin of its first sight: the
// program lets the toolkit draw it before the open goes on. A dialog left to the open's next
// tick stands there black for up to a tick (CBusyIndicator::kTickInterval), and longer where
// the open does not tick, depending on where the open stands when the manager comes: the
// manager comes at several times. The sanitizer build draws more slowly and is given longer.
constexpr int kManagerLateMs[] = {100, 300, 600};
constexpr std::chrono::milliseconds kDrawnWithin{kSanitizedBuild ? 150 : 40};

// Whether the program has made its busy dialog's window, mapped or not: the toolkit names a
// window as it makes it, before the window manager has seen it.
bool BusyWindowMade(::Display *display) {
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    bool made = false;
    for (unsigned i = 0; i < count && !made; ++i) {
        const std::vector<unsigned char> name = WindowProperty(
            display, children[i], "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False));
        made = std::string(name.begin(), name.end()).find(kBusyTitle) != std::string::npos;
    }
    if (children)
        XFree(children);
    return made;
}

// The share of black pixels inside a window (every third pixel of every third row); below 0
// while it is not viewable.
double BlackInside(::Display *display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return -1;
    XImage *shot = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!shot)
        return -1;
    size_t black = 0, all = 0;
    for (int y = 0; y < attributes.height; y += 3)
        for (int x = 0; x < attributes.width; x += 3) {
            ++all;
            black += (XGetPixel(shot, x, y) & 0xFFFFFF) == 0;
        }
    XDestroyImage(shot);
    return all ? static_cast<double>(black) / all : -1;
}

// The busy dialog among the managed windows; None while it is not shown.
Window BusyClient(::Display *display) {
    for (long id : Longs(
             WindowProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW))) {
        const std::vector<unsigned char> name =
            WindowProperty(display, static_cast<Window>(id), "_NET_WM_NAME",
                           XInternAtom(display, "UTF8_STRING", False));
        if (std::string(name.begin(), name.end()).find(kBusyTitle) != std::string::npos)
            return static_cast<Window>(id);
    }
    return None;
}

// One start-up whose window manager is held until lateMs after the busy dialog's window was
// made: each look at the dialog's inside from its first sight for a second, as (time after the
// first sight, black share). A look that saw it mostly black is kept as a picture in black.
std::vector<std::pair<std::chrono::milliseconds, double>>
WatchLateStart(const CDesktop &desktop, const std::string &project, int lateMs, SScreen &black) {
    std::vector<std::pair<std::chrono::milliseconds, double>> looks;
    TempDir home;
    EXPECT_TRUE(EnsureFolder(home.File("config") + "/Brenwick/KVD_Edit"));
    ::Display *display = XOpenDisplay(desktop.Display().c_str());
    if (!display)
        return looks;
    CProcessHold manager("openbox", desktop.Display());
    EXPECT_TRUE(manager.Hold()) << "the desktop's window manager was not found";
    {
        CProgramProcess program(home.File("config"), {project},
                                {desktop.Display(), home.File("errors.txt")});
        EXPECT_TRUE(program.Started()) << ProgramPath();
        const auto start = Clock::now();
        while (!BusyWindowMade(display) && Clock::now() - start < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(lateMs));
        manager.Release();
        Clock::time_point seen{};
        while (Clock::now() - start < std::chrono::seconds(30) &&
               (seen == Clock::time_point{} || Clock::now() - seen < std::chrono::seconds(1))) {
            const Window busy = BusyClient(display);
            const double share = busy != None ? BlackInside(display, busy) : -1;
            if (share >= 0) {
                if (seen == Clock::time_point{})
                    seen = Clock::now();
                looks.emplace_back(
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - seen),
                    share);
                if (share > 0.5 && black.pixels.empty())
                    black = GrabAll(display);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    manager.Release();
    XCloseDisplay(display);
    return looks;
}

} // namespace

// Runs only when asked for (KVD_TIMED_WINDOW_TESTS=1), as its bound is a time on the screen.
TEST(BusyOpenGui, TheDialogIsDrawnAsItShowsAtStartUpWhenTheManagerIsLate) {
    if (!std::getenv("KVD_TIMED_WINDOW_TESTS"))
        GTEST_SKIP() << "a timed test of a loaded machine: KVD_TIMED_WINDOW_TESTS=1 runs it";
    CDesktop desktop;
    ASSERT_TRUE(desktop.Started()) << desktop.Problem();
    CGoneWindowsIgnored ignored;
    TempDir data;
    GridProjectLayout layout = ManyLines(kLines);
    for (GridLineLayout &line : layout.lines)
        line.fidComment = "1:Start";
    const std::string project = WriteGridProject(data.Path(), layout);
    for (int lateMs : kManagerLateMs) {
        SCOPED_TRACE("the window manager " + std::to_string(lateMs) + " ms late");
        SScreen black;
        const auto looks = WatchLateStart(desktop, project, lateMs, black);
        if (!black.pixels.empty())
            SaveArtifact(black.Image(), "BusyOpenLateManager_" + std::to_string(lateMs));
        ASSERT_FALSE(looks.empty()) << "no busy dialog was seen during the open";
        for (const auto &[after, share] : looks) {
            if (after > kDrawnWithin) {
                EXPECT_LT(share, 0.5) << "the busy dialog was black inside " << after.count()
                                      << " ms after it showed";
            }
        }
    }
}
