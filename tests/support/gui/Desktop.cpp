/*
 * Starts a virtual X display and a window manager as child processes, then answers tests'
 * questions about the managed windows by reading EWMH properties on the root window and on each
 * client. The constructor runs StartServer, which learns the display number from Xvfb, and then
 * StartManager, which polls until openbox announces itself; m_problem stays empty only when both
 * succeed, and every query returns an empty or false answer otherwise. Each query opens its own X
 * connection to m_display, polls every 50 ms where it waits, and closes the connection before
 * returning. The destructor ends the manager before the display.
 */
#include "tests/support/gui/Desktop.h"

#include "tests/support/gui/XProperty.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kvdtest::gui {
namespace {

using Clock = std::chrono::steady_clock;

// Ends a child process of ours: a termination request, then a kill when it does not end.
void EndChild(pid_t &pid) {
    // A pid of -1 (never started, or already ended) makes a second call a no-op.
    if (pid <= 0)
        return;
    // The child gets up to 5 s to exit on SIGTERM, checked every 20 ms without blocking. After
    // that it gets SIGKILL and a blocking reap, so no zombie is left. A waitpid error (for
    // example, a pid that is not our child) also ends the loop.
    kill(pid, SIGTERM);
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (Clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid = -1;
}

// The child's output goes nowhere: the display and the manager talk about themselves a lot.
void Quiet() {
    // Only stdout and stderr are redirected; stdin stays as inherited.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
        close(null);
    }
}

// Items of a 32-bit X property come from Xlib as longs, so the byte count divided by sizeof(long)
// gives the number of windows: 24 bytes with 8-byte longs give 3. An absent property gives no
// windows.
std::vector<Window> Windows(::Display *display, Window window, const char *name) {
    const std::vector<unsigned char> bytes = WindowProperty(display, window, name, XA_WINDOW);
    std::vector<Window> windows(bytes.size() / sizeof(long));
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i] = reinterpret_cast<const long *>(bytes.data())[i];
    return windows;
}

// Reads _NET_WM_NAME as UTF8_STRING only; a window without it has an empty title.
std::string Title(::Display *display, Window window) {
    const std::vector<unsigned char> bytes =
        WindowProperty(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False));
    return std::string(bytes.begin(), bytes.end());
}

// Whether a window is of kind, by its window type.
bool IsKind(::Display *display, Window window, EWindowKind kind) {
    // Any window counts as a dialog if any of its type atoms is the dialog type. NORMAL_WINDOW
    // therefore matches every other window, including one with no type property at all.
    if (kind == ANY_WINDOW)
        return true;
    const std::vector<unsigned char> bytes =
        WindowProperty(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    bool isDialog = false;
    for (size_t i = 0; (i + 1) * sizeof(long) <= bytes.size(); ++i)
        isDialog = isDialog ||
                   static_cast<Atom>(reinterpret_cast<const long *>(bytes.data())[i]) == dialog;
    return isDialog == (kind == DIALOG_WINDOW);
}

// When whole is false, an empty title matches every window, because find("") returns 0.
bool TitleMatches(const std::string &shown, const std::string &title, bool whole) {
    return whole ? shown == title : shown.find(title) != std::string::npos;
}

// The window's frame on the screen: the window with the decorations the manager put around it.
wxRect Frame(::Display *display, Window window) {
    XWindowAttributes attributes;
    // An unmapped, iconified or vanished window gives an empty rect, and callers use that to mean
    // "not shown".
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return wxRect();
    int x = 0, y = 0;
    Window child = None;
    // Converts the client's origin to root coordinates; the decorations lie outside this origin.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    const std::vector<unsigned char> bytes =
        WindowProperty(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    long extents[4] = {0, 0, 0, 0}; // left, right, top, bottom
    for (size_t i = 0; i < 4 && (i + 1) * sizeof(long) <= bytes.size(); ++i)
        extents[i] = reinterpret_cast<const long *>(bytes.data())[i];
    // Grows the client area by the manager's extents. Example: a client at (100,80) of 400x300
    // with extents left 2, right 2, top 20, bottom 2 gives a frame at (98,60) of 404x322. Without
    // the property, the frame is the client area itself.
    return wxRect(x - extents[0], y - extents[2], attributes.width + extents[0] + extents[1],
                  attributes.height + extents[2] + extents[3]);
}

// Whether a menu is mapped: the toolkit shows a menu as a window the manager does not decorate
// (override-redirect), a child of the root that carries a menu's window type.
bool MenuShown(::Display *display) {
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    // Menus are looked for only among the root's direct children, which is where the toolkit puts
    // override-redirect windows.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    const Atom dropDown = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", False);
    const Atom popUp = XInternAtom(display, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
    bool shown = false;
    // Stops at the first viewable override-redirect child that carries a dropdown or popup menu
    // type.
    for (unsigned i = 0; i < count && !shown; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            !attributes.override_redirect || attributes.map_state != IsViewable)
            continue;
        const std::vector<unsigned char> bytes =
            WindowProperty(display, children[i], "_NET_WM_WINDOW_TYPE", XA_ATOM);
        for (size_t j = 0; (j + 1) * sizeof(long) <= bytes.size(); ++j) {
            const Atom type = static_cast<Atom>(reinterpret_cast<const long *>(bytes.data())[j]);
            shown = shown || type == dropDown || type == popUp;
        }
    }
    // XQueryTree allocates the children array, which the caller must free.
    if (children)
        XFree(children);
    return shown;
}

// Whether window is ancestor or window itself.
bool IsWithin(::Display *display, Window window, Window ancestor) {
    const Window root = DefaultRootWindow(display);
    // Climbs parent links, because the focus may sit on a child of the client window rather than
    // on the client itself. A focus of None, or reaching the root, gives false.
    while (window != None && window != root) {
        if (window == ancestor)
            return true;
        Window top = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &top, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        window = parent;
    }
    return false;
}

// The frame on the screen of the managed window that holds the keyboard; empty when none does.
wxRect KeyboardFrame(::Display *display) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // Returns the first client in stacking order whose subtree holds the focus. The frame is empty
    // if that client is not viewable.
    for (Window window : Windows(display, DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING"))
        if (IsWithin(display, focus, window))
            return Frame(display, window);
    return wxRect();
}

} // namespace

std::vector<unsigned char> WindowProperty(::Display *display, Window window, const char *name,
                                          Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<unsigned char> bytes;
    // Asks for up to 1 << 16 items of 32 bits each, without deleting the property. An absent
    // property leaves data null, and the result is then empty.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 16, False,
                           type, &actualType, &format, &count, &after, &data) == Success &&
        data) {
        // Xlib hands back format-32 items as longs (8 bytes each where long is 64-bit), and 8- and
        // 16-bit items packed. The unit keeps the byte count matching what data holds.
        const size_t unit = format == 32 ? sizeof(long) : format / 8;
        bytes.assign(data, data + count * unit);
    }
    if (data)
        XFree(data);
    return bytes;
}

CDesktop::CDesktop() : m_home(std::make_unique<TempDir>()) {
    // The manager is started only on a running display. Otherwise m_problem already holds the
    // server's reason.
    if (StartServer())
        StartManager();
}

CDesktop::~CDesktop() {
    // The manager is ended while its display still runs, and the display after it.
    EndChild(m_manager);
    EndChild(m_server);
}

bool CDesktop::StartServer() {
    // The server picks a free display number itself and writes it to the pipe once it accepts
    // connections.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        m_problem = "no pipe for the display's number";
        return false;
    }
    // The child inherits the pipe's write end, and Xvfb is told its descriptor number through
    // -displayfd.
    const std::string fd = std::to_string(pipeEnds[1]);
    m_server = fork();
    if (m_server == 0) {
        close(pipeEnds[0]);
        Quiet();
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
        // If exec fails, the child exits at once, which closes its write end, so the parent sees
        // end of file instead of waiting the full 20 s.
        _exit(127);
    }
    // The parent must close its own write end; otherwise read would never return 0 after the
    // server died.
    close(pipeEnds[1]);
    std::string number;
    const auto until = Clock::now() + std::chrono::seconds(20);
    pollfd wait = {pipeEnds[0], POLLIN, 0};
    // Collects text until a newline arrives, waiting at most 20 s and polling every 100 ms. A read
    // of 0 (the server gone) ends the wait early.
    while (number.find('\n') == std::string::npos && Clock::now() < until) {
        if (poll(&wait, 1, 100) <= 0)
            continue;
        char buffer[32];
        const ssize_t got = read(pipeEnds[0], buffer, sizeof(buffer));
        if (got <= 0)
            break;
        number.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    if (number.find('\n') == std::string::npos) {
        m_problem = "the virtual display (Xvfb) did not start";
        return false;
    }
    // Keeps the text before the newline: "99\n" gives ":99".
    m_display = ":" + number.substr(0, number.find('\n'));
    return true;
}

bool CDesktop::StartManager() {
    const std::string config = m_home->File("config");
    const std::string cache = m_home->File("cache");
    m_manager = fork();
    if (m_manager == 0) {
        Quiet();
        // These variables are set only in the child after the fork. XDG_CONFIG_HOME and
        // XDG_CACHE_HOME point into m_home, so the manager reads and writes its settings there.
        setenv("DISPLAY", m_display.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        execlp("openbox", "openbox", "--sm-disable", static_cast<char *>(nullptr));
        _exit(127);
    }
    // The manager runs once it names itself on the root window.
    ::Display *display = XOpenDisplay(m_display.c_str());
    if (!display) {
        m_problem = "no connection to the virtual display " + m_display;
        return false;
    }
    const Window root = DefaultRootWindow(display);
    const auto until = Clock::now() + std::chrono::seconds(20);
    bool running = false;
    while (!running && Clock::now() < until) {
        // EWMH managers set _NET_SUPPORTING_WM_CHECK on the root, so the property's presence means
        // the manager is ready.
        running = !Windows(display, root, "_NET_SUPPORTING_WM_CHECK").empty();
        if (!running) {
            // If the manager has already exited, the wait stops at once. The manager is then
            // reaped and marked -1, so the destructor does not signal a pid that may have been
            // reused.
            if (waitpid(m_manager, nullptr, WNOHANG) == m_manager) {
                m_manager = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    XCloseDisplay(display);
    if (!running)
        m_problem = "the window manager (openbox, installed by scripts/setup) did not start";
    return running;
}

wxRect CDesktop::WaitForWindow(const std::string &title, int timeoutMs, int quietMs, bool whole,
                               EWindowKind kind) const {
    ::Display *display = Started() ? XOpenDisplay(m_display.c_str()) : nullptr;
    if (!display)
        return wxRect();
    // _NET_CLIENT_LIST_STACKING runs from bottom to top, so the last match, the topmost one, wins.
    // An unmapped topmost match yields an empty frame.
    const auto find = [&] {
        wxRect found;
        for (Window window :
             Windows(display, DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING")) {
            if (TitleMatches(Title(display, window), title, whole) && IsKind(display, window, kind))
                found = Frame(display, window);
        }
        return found;
    };
    wxRect frame;
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Polls every 50 ms until some matching window is viewable or timeoutMs has passed.
    while (frame.IsEmpty() && Clock::now() < until) {
        frame = find();
        if (frame.IsEmpty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A window may be placed again after it shows (a stored place applied, the manager's own
    // placement): on a loaded machine that comes late, and clicks meant for it would land where
    // it first stood. The frame returned is the one that held still for quietMs (when not 0).
    const auto settled = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (quietMs > 0 && !frame.IsEmpty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(quietMs));
        const wxRect now = find();
        // Stops when two reads quietMs apart agree, when the window has gone (the last frame seen
        // is returned), or when the budget is spent. Example with quietMs 1000: the frame moves at
        // 300 ms, so the first re-read sees the new place and loops, and the second re-read sees
        // it unchanged and returns it.
        if (now == frame || now.IsEmpty() || Clock::now() > settled)
            break;
        frame = now;
    }
    XCloseDisplay(display);
    return frame;
}

bool CDesktop::WaitForNoWindow(const std::string &title, int timeoutMs, bool whole,
                               EWindowKind kind) const {
    ::Display *display = Started() ? XOpenDisplay(m_display.c_str()) : nullptr;
    if (!display)
        return false;
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Starts as true so the list is checked at least once, even with timeoutMs 0.
    bool shown = true;
    while (shown) {
        shown = false;
        for (Window window :
             Windows(display, DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING"))
            shown = shown || (TitleMatches(Title(display, window), title, whole) &&
                              IsKind(display, window, kind) && !Frame(display, window).IsEmpty());
        if (!shown || Clock::now() > until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(display);
    return !shown;
}

int CDesktop::CountWindows(const std::string &title, bool whole, EWindowKind kind) const {
    ::Display *display = Started() ? XOpenDisplay(m_display.c_str()) : nullptr;
    if (!display)
        return 0;
    // Takes a single snapshot without waiting. Only viewable windows are counted.
    int count = 0;
    for (Window window : Windows(display, DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING"))
        if (TitleMatches(Title(display, window), title, whole) && IsKind(display, window, kind) &&
            !Frame(display, window).IsEmpty())
            ++count;
    XCloseDisplay(display);
    return count;
}

std::vector<unsigned long> CDesktop::ShownWindows(const std::string &title, bool whole,
                                                  EWindowKind kind) const {
    // Window ids are returned as unsigned long so that callers need not include Xlib; they are
    // meant as the before list of WaitForNewWindow.
    std::vector<unsigned long> shown;
    ::Display *display = Started() ? XOpenDisplay(m_display.c_str()) : nullptr;
    if (!display)
        return shown;
    for (Window window : Windows(display, DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING"))
        if (TitleMatches(Title(display, window), title, whole) && IsKind(display, window, kind) &&
            !Frame(display, window).IsEmpty())
            shown.push_back(window);
    XCloseDisplay(display);
    return shown;
}

wxRect CDesktop::WaitForNewWindow(const std::string &title,
                                  const std::vector<unsigned long> &before, int timeoutMs,
                                  bool whole, EWindowKind kind) const {
    wxRect frame;
    // Ignores every id in before and takes the topmost new match. Unlike WaitForWindow, it returns
    // as soon as a frame is non-empty, without waiting for the frame to hold still.
    WaitOnDisplay(timeoutMs, [&](::Display *display) {
        for (Window window :
             Windows(display, DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING"))
            if (std::find(before.begin(), before.end(), window) == before.end() &&
                TitleMatches(Title(display, window), title, whole) && IsKind(display, window, kind))
                frame = Frame(display, window);
        return !frame.IsEmpty();
    });
    return frame;
}

bool CDesktop::WaitOnDisplay(int timeoutMs, const std::function<bool(::Display *)> &reached) const {
    ::Display *display = Started() ? XOpenDisplay(m_display.c_str()) : nullptr;
    if (!display)
        return false;
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is checked before the first sleep, so one that already holds returns at once,
    // even with timeoutMs 0. One connection serves the whole wait.
    bool done = reached(display);
    while (!done && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        done = reached(display);
    }
    XCloseDisplay(display);
    return done;
}

bool CDesktop::WaitForMenu(bool shown, int timeoutMs) const {
    // Waiting for false (no menu) succeeds as soon as every menu window is unmapped.
    return WaitOnDisplay(timeoutMs,
                         [shown](::Display *display) { return MenuShown(display) == shown; });
}

bool CDesktop::WaitForKeyboardAt(const wxPoint &point, int timeoutMs) const {
    // The point is in root coordinates and is tested against the decorated frame of the focused
    // client. No focused client gives an empty rect, which contains no point.
    return WaitOnDisplay(
        timeoutMs, [&point](::Display *display) { return KeyboardFrame(display).Contains(point); });
}

bool CDesktop::AskToMinimise(const std::string &title) const {
    ::Display *display = Started() ? XOpenDisplay(m_display.c_str()) : nullptr;
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    bool asked = false;
    for (Window window : Windows(display, root, "_NET_CLIENT_LIST_STACKING")) {
        // Needs an exact title, a non-dialog type and a viewable frame. Only the first such window
        // in stacking order (the bottom-most) gets the request.
        if (asked || Title(display, window) != title || !IsKind(display, window, NORMAL_WINDOW) ||
            Frame(display, window).IsEmpty())
            continue;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_CHANGE_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = IconicState;
        // ICCCM asks that WM_CHANGE_STATE with IconicState go to the root with these masks, so
        // that the manager, which redirects the root's substructure, receives it.
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        asked = true;
    }
    // XSync waits until the server has handled the sent event before the connection closes and the
    // function returns.
    XSync(display, False);
    XCloseDisplay(display);
    return asked;
}

wxImage CDesktop::Grab() const {
    // Grabs the whole screen of this desktop's display; an unstarted desktop gives an empty image.
    return Started() ? GrabScreen(m_display) : wxImage();
}

wxImage GrabScreen(const std::string &name, const wxRect &rect) {
    ::Display *display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!display)
        return wxImage();
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    // Clips the requested area to the screen. Example: (1200,1000) of 200x100 on 1280x1024 becomes
    // (1200,1000) of 80x24. An area entirely off the screen skips XGetImage and gives an empty
    // image.
    wxRect area = rect.IsEmpty() ? wxRect(0, 0, attributes.width, attributes.height) : rect;
    area.Intersect(wxRect(0, 0, attributes.width, attributes.height));
    wxImage image;
    XImage *shot = area.IsEmpty() ? nullptr
                                  : XGetImage(display, root, area.x, area.y, area.width,
                                              area.height, AllPlanes, ZPixmap);
    if (shot) {
        image.Create(area.width, area.height);
        // A colour channel of a pixel, by the channel's mask.
        const auto channel = [](unsigned long mask, unsigned long pixel) {
            int shift = 0;
            // Shifts the mask down to its lowest set bit, then scales the channel to 0..255. A
            // 16-bit red mask 0xF800 gives shift 11 and mask 0x1F, so a full value of 31 becomes
            // 31*255/31 = 255. A 24-bit mask 0xFF0000 maps values unchanged.
            while (mask && !(mask & 1)) {
                mask >>= 1;
                ++shift;
            }
            return static_cast<unsigned char>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
        };
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x) {
                // Pixels are read one at a time with XGetPixel, which decodes the image's depth
                // and byte order.
                const unsigned long pixel = XGetPixel(shot, x, y);
                image.SetRGB(x, y, channel(shot->red_mask, pixel), channel(shot->green_mask, pixel),
                             channel(shot->blue_mask, pixel));
            }
        XDestroyImage(shot);
    }
    XCloseDisplay(display);
    return image;
}

} // namespace kvdtest::gui
