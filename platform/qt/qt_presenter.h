// The Qt implementation of plat::Presenter. Its calls are spread over the
// module's files by concern: windows (qt_presenter.cpp), painting and
// bitmaps (painting.cpp), modal boxes (message_box.cpp, file_dialog.cpp),
// moving frames (frame_tracking.cpp), drops (drag_drop.cpp) and the desktop's
// media controls (media_controls.cpp).
#pragma once

#include <QPointer>

#include <memory>
#include <unordered_set>

#include "platform/window/presenter.h"
#include "platform/qt/event_pump.h"

class QApplication;

namespace plat::qt {

class InputTracker;
struct PaintSpace;

class QtPresenter final : public Presenter {
public:
    QtPresenter();
    ~QtPresenter() override;

    bool open(std::string& error) override;

    void pumpEvents(int timeoutMs) override;
    void wake() override;

    void windowCreated(const WindowInfo& w) override;
    void windowDestroyed(HWND hwnd) override;
    void windowChanged(const WindowInfo& w, ULONG changes) override;
    void trackFrame(HWND hwndFrame) override;
    HWND focusWindow() override;
    void setFocus(HWND hwnd) override;

    HPS getPS(HWND hwnd, const RECTL* clip) override;
    void releasePS(HPS hps) override;
    void fillRect(HPS hps, const RECTL& rcl, LONG color) override;
    void drawBitmap(HPS hps, HBITMAP hbm, const RECTL* src, const POINTL& dst) override;
    LONG drawText(HPS hps, const char* text, LONG cch, const RECTL& rcl, LONG fore, LONG back,
                  ULONG flags) override;
    void setColor(HPS hps, LONG color) override;
    void setCurrentPosition(HPS hps, const POINTL& ptl) override;
    void line(HPS hps, const POINTL& ptl) override;
    HBITMAP loadBitmap(const BITMAP_RESOURCE& res) override;

    ULONG messageBox(HWND hwndOwner, const char* text, const char* caption, ULONG style) override;
    bool fileDialog(HWND hwndOwner, const FILEDLG& fd, std::vector<std::string>& chosen) override;
    void alarm(ULONG type) override;
    void offerMediaControls(HWND hwnd, ULONG msg, const std::string& name, const std::string& identity,
                            const MediaState& state) override;
    void showMediaState(const MediaState& state) override;
    void notify(const std::string& summary, const std::string& body) override;
    std::vector<RECTL> workAreas() override;

    EventPump& pump() { return *pump_; }

private:
    PaintSpace* findPS(HPS hps);

    QApplication* app_ = nullptr;
    std::unique_ptr<EventPump> pump_;
    std::unique_ptr<InputTracker> tracker_;
    std::unordered_set<PaintSpace*> spaces_;
};

// Activates a top-level window; where no window manager exists (the
// offscreen platform) at once, so that the focus follows without a wait.
void ActivateWindow(QWidget* top);
// Once the application object exists: the toolkit's own texts in the
// user's language.
void TranslateToolkitTexts();

}  // namespace plat::qt
