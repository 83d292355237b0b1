/*
 * Lets the program read and change the screen's resolution and refresh rate through one backend
 * chosen on first use. displayMode() builds it lazily: on Qt's xcb platform it tries an X
 * connection that offers the RandR extension, otherwise it falls back to ScreenDisplayMode, which
 * reads Qt's primary screen and accepts only the mode already in effect. Every change reports one
 * of the DISP_CHANGE codes. RandR calls run under an XErrorTrap so that a server error turns into
 * a failed result.
 */
#include "platform/DisplayMode.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QString>

#include <cmath>

#ifdef OVEX_HAVE_XRANDR
// Xlib defines macros (None, Bool, Status ...) that clash with Qt names: keep it below every Qt header.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#endif

namespace plat {

DisplayModeBackend::~DisplayModeBackend() = default;

namespace {

// For example, asked 60 with current 60 or current 0 passes, while asked 75 with current 60 fails.
bool acceptsRate(int asked, int current) {
    // 0 and 1 stand for the display's default rate; an unknown current rate cannot be compared.
    return asked <= 1 || current <= 0 || asked == current;
}

#ifdef OVEX_HAVE_XRANDR

// Error code last seen by recordXError, shared by every trap and cleared each time a trap is
// built.
int g_xError = 0;

int recordXError(Display*, XErrorEvent* event) {
    g_xError = event->error_code;
    return 0;
}

// While alive, X errors are recorded instead of ending the program (Xlib's default handler exits).
class XErrorTrap {
public:
    // Saves the handler in place and puts it back on destruction, so traps must end in the reverse
    // order of their creation.
    XErrorTrap() : m_previous(XSetErrorHandler(recordXError)) { g_xError = 0; }
    ~XErrorTrap() { XSetErrorHandler(m_previous); }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
    bool failed() const { return g_xError != 0; }

private:
    int (*m_previous)(Display*, XErrorEvent*);
};

// The RandR size-and-rate interface of the X server: the configurations the screen offers, changed for the
// whole X session (there is no registry: a mode stays until it is changed again or the session ends).
class XRandrDisplayMode : public DisplayModeBackend {
public:
    static std::unique_ptr<DisplayModeBackend> open() {
        const QByteArray name = qgetenv("DISPLAY");
        Display* display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
        if (!display)
            return nullptr;
        int eventBase = 0;
        int errorBase = 0;
        if (!XRRQueryExtension(display, &eventBase, &errorBase)) {
            XCloseDisplay(display);
            return nullptr;
        }
        return std::unique_ptr<DisplayModeBackend>(new XRandrDisplayMode(display));
    }

    ~XRandrDisplayMode() override { XCloseDisplay(m_display); }

    DisplayModeInfo currentMode() override {
        DisplayModeInfo info;
        XErrorTrap trap;
        XRRScreenConfiguration* config = XRRGetScreenInfo(m_display, root());
        if (!config)
            return info;
        Rotation rotation = 0;
        const SizeID current = XRRConfigCurrentConfiguration(config, &rotation);
        int count = 0;
        XRRScreenSize* sizes = XRRConfigSizes(config, &count);
        if (sizes && current < count) {
            // RandR lists sizes unrotated, so at 90 or 270 degrees a 1920x1080 entry is reported
            // as 1080x1920.
            const bool turned = rotation & (RR_Rotate_90 | RR_Rotate_270);
            info.width = turned ? sizes[current].height : sizes[current].width;
            info.height = turned ? sizes[current].width : sizes[current].height;
        }
        info.refreshRate = XRRConfigCurrentRate(config);
        XRRFreeScreenConfigInfo(config);
        return info;
    }

    // The last argument is ignored because a RandR change holds only for the X session; the
    // requested size is compared in the current orientation.
    int changeMode(int width, int height, int refreshRate, bool) override {
        XErrorTrap trap;
        XRRScreenConfiguration* config = XRRGetScreenInfo(m_display, root());
        if (!config)
            return DISP_CHANGE_FAILED;
        Rotation rotation = 0;
        const SizeID current = XRRConfigCurrentConfiguration(config, &rotation);
        const short currentRate = XRRConfigCurrentRate(config);
        const bool turned = rotation & (RR_Rotate_90 | RR_Rotate_270);

        int count = 0;
        XRRScreenSize* sizes = XRRConfigSizes(config, &count);
        int index = -1;
        for (int i = 0; i < count; ++i) {
            const int w = turned ? sizes[i].height : sizes[i].width;
            const int h = turned ? sizes[i].width : sizes[i].height;
            if (w == width && h == height) {
                index = i;
                break;
            }
        }
        if (index < 0) {
            XRRFreeScreenConfigInfo(config);
            return DISP_CHANGE_BADMODE;
        }

        int rateCount = 0;
        short* rates = XRRConfigRates(config, index, &rateCount);
        short rate = 0;
        // A default rate keeps the current rate when the size stays the same and otherwise takes
        // the first rate listed; with no rates listed it stays 0 and the size is set without a
        // rate.
        if (refreshRate <= 1) {
            if (index == current)
                rate = currentRate;
            else if (rateCount > 0)
                rate = rates[0];
        } else {
            for (int i = 0; i < rateCount; ++i) {
                if (rates[i] == refreshRate)
                    rate = rates[i];
            }
            // An explicit rate that the size does not offer is refused, unless the size lists no
            // rates at all.
            if (rate == 0 && rateCount > 0) {
                XRRFreeScreenConfigInfo(config);
                return DISP_CHANGE_BADMODE;
            }
        }

        // Already in that mode: succeed without sending a request to the server.
        if (index == current && (rate == 0 || rate == currentRate)) {
            XRRFreeScreenConfigInfo(config);
            return DISP_CHANGE_SUCCESSFUL;
        }
        const Status status =
            rate > 0 ? XRRSetScreenConfigAndRate(m_display, config, root(), index, rotation, rate, CurrentTime)
                     : XRRSetScreenConfig(m_display, config, root(), index, rotation, CurrentTime);
        // Waits for the server's reply so any error reaches the trap before failed() is read
        // below.
        XSync(m_display, False);
        XRRFreeScreenConfigInfo(config);
        return status == RRSetConfigSuccess && !trap.failed() ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_FAILED;
    }

private:
    explicit XRandrDisplayMode(Display* display) : m_display(display) {}
    Window root() const { return DefaultRootWindow(m_display); }

    Display* m_display;
};

#endif // OVEX_HAVE_XRANDR

std::unique_ptr<DisplayModeBackend> makeDefaultBackend() {
#ifdef OVEX_HAVE_XRANDR
    // qGuiApp is null before a QGuiApplication exists, and other Qt platforms skip RandR.
    if (qGuiApp && QGuiApplication::platformName() == QStringLiteral("xcb")) {
        if (auto backend = XRandrDisplayMode::open())
            return backend;
    }
#endif
    return std::make_unique<ScreenDisplayMode>();
}

std::unique_ptr<DisplayModeBackend>& activeBackend() {
    // Owned here until replaced or until static destruction at exit, which closes any open X
    // connection.
    static std::unique_ptr<DisplayModeBackend> backend;
    return backend;
}

} // namespace

DisplayModeInfo ScreenDisplayMode::currentMode() {
    DisplayModeInfo info;
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen)
        return info;
    // The mode is counted in device pixels, as the display itself has them.
    const double ratio = screen->devicePixelRatio();
    // A 1280x720 logical geometry at ratio 1.5 gives 1920x1080, and a 59.94 Hz rate rounds to 60.
    info.width = int(std::lround(screen->geometry().width() * ratio));
    info.height = int(std::lround(screen->geometry().height() * ratio));
    info.refreshRate = int(std::lround(screen->refreshRate()));
    return info;
}

// Nothing is ever changed: the request succeeds only when it already matches the screen, and the
// registry flag is ignored.
int ScreenDisplayMode::changeMode(int width, int height, int refreshRate, bool) {
    const DisplayModeInfo now = currentMode();
    if (width == now.width && height == now.height && acceptsRate(refreshRate, now.refreshRate))
        return DISP_CHANGE_SUCCESSFUL;
    return DISP_CHANGE_BADMODE;
}

DisplayModeBackend* displayMode() {
    auto& backend = activeBackend();
    // Chosen on the first call, and again after setDisplayModeBackend(nullptr) empties the slot.
    if (!backend)
        backend = makeDefaultBackend();
    return backend.get();
}

void setDisplayModeBackend(std::unique_ptr<DisplayModeBackend> backend) {
    activeBackend() = std::move(backend);
}

} // namespace plat
