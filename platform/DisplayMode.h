#pragma once

#include <memory>

namespace plat {

// Results of a display-mode change, with the values the Windows call returns.
constexpr int DISP_CHANGE_SUCCESSFUL = 0;
constexpr int DISP_CHANGE_RESTART = 1;
constexpr int DISP_CHANGE_FAILED = -1;
constexpr int DISP_CHANGE_BADMODE = -2;
constexpr int DISP_CHANGE_NOTUPDATED = -3;
constexpr int DISP_CHANGE_BADFLAGS = -4;

struct DisplayModeInfo {
    int width = 0;
    int height = 0;
    int refreshRate = 0; // hertz, 0 when unknown
};

// Changes and reads the display mode of the screen the program runs on.
class DisplayModeBackend {
public:
    virtual ~DisplayModeBackend();
    // A refresh rate of 0 or 1 asks for the display's default rate. updateRegistry asks that the mode be kept
    // for later sessions where the system can do so.
    virtual int changeMode(int width, int height, int refreshRate, bool updateRegistry) = 0;
    virtual DisplayModeInfo currentMode() = 0;
};

// Reads the mode from the screen and changes nothing: only the current mode is accepted.
class ScreenDisplayMode : public DisplayModeBackend {
public:
    int changeMode(int width, int height, int refreshRate, bool updateRegistry) override;
    DisplayModeInfo currentMode() override;
};

// The active backend: the X11 RandR one on an X display that offers it, otherwise ScreenDisplayMode.
DisplayModeBackend* displayMode();
// Replaces the active backend (tests); nullptr goes back to the automatic choice.
void setDisplayModeBackend(std::unique_ptr<DisplayModeBackend> backend);

} // namespace plat
