// Long work in a window: while A searches, the status line shows its bar, an Esc typed ahead
// on the window's keyboard ends the search early, and the status line is then as it was; a
// key script's keys are read only when the program waits, so a scripted run goes on as before.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "app/menu.h"
#include "bodies/superposition.h"
#include "devices/keys.h"
#include "devices/keyscript.h"
#include "fielddata/plot.h"
#include "formats/data_file.h"
#include "interpretation/run.h"
#include "interpretation/status_progress.h"
#include "tests/inference/synthetic_profiles.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

using Clock = std::chrono::steady_clock;
using Area = StatusProgressArea;

// A screen someone watches, as a window is: the test sees every screen presented.
class WatchedDisplay final : public Display {
  public:
    bool shown() const override { return true; }
    void present(const Framebuffer& screen) override {
        if (onPresent) onPresent(screen);
    }
    std::function<void(const Framebuffer&)> onPresent;
};

// A window's keyboard: the keys the program waits for, in the order given, and keys typed
// ahead while it works, which it may take out (as the window's queue holds them).
class Keyboard final : public KeySource {
  public:
    explicit Keyboard(std::string_view keys) {
        for (const int k : testing::scriptKeys(keys)) waitedFor_.push_back(k);
    }
    int nextKey(const Framebuffer& screen) override {
        requests.push_back({Clock::now(), screen});
        if (waitedFor_.empty()) throw KeysExhausted{};
        const int k = waitedFor_.front();
        waitedFor_.pop_front();
        return k;
    }
    bool takeTypedAhead(int code) override {
        for (auto it = typedAhead.begin(); it != typedAhead.end(); ++it) {
            if (*it != code) continue;
            typedAhead.erase(it);
            return true;
        }
        return false;
    }

    struct Request {
        Clock::time_point at;
        Framebuffer screen;
    };
    std::vector<Request> requests;
    std::deque<int> typedAhead;

  private:
    std::deque<int> waitedFor_;
};

// The status line shows the bar: its frame's corners black where the status line is grey.
bool barShown(const Framebuffer& fb) {
    return fb.get(Area::BarX1, Area::BarY1) == 0 && fb.get(Area::BarX2, Area::BarY2) == 0;
}

// The status bar's rows alike in both screens.
bool sameStatusLine(const Framebuffer& a, const Framebuffer& b) {
    for (int y = 455; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            if (a.get(x, y) != b.get(x, y)) return false;
        }
    }
    return true;
}

// A session whose profile of 1500 points holds twenty spheres, the table their rows: a search
// for twenty bodies there works until its limit of 5 s.
struct LongSearch {
    LongSearch(Display& display, KeySource& keys) : gfx(display, keys, printer) {
        std::vector<testing::TrueBody> bodies;
        for (int k = 0; k < 20; ++k) {
            bodies.push_back({BodyModel::Sphere, 60.0f + 72.0f * static_cast<float>(k),
                              k % 2 ? 3000.0f : -2000.0f, 15.0f + static_cast<float>(k % 7), 0.0f,
                              17.0f * static_cast<float>(k)});
        }
        const auto profileRecord = testing::makeProfile({bodies, 0, 1, 1500, 0.5});
        const ProfileData& profile = *profileRecord;
        Session& s = *session;
        drawMainScreen(s);
        DataProfile data;
        for (int i = 0; i < profile.pointCount; ++i) {
            data.x.push_back(profile.x[static_cast<std::size_t>(i)]);
            data.v.push_back(profile.v[static_cast<std::size_t>(i)]);
        }
        applyDataProfile(data, s.profile, s.table, s.curve);
        plotProfile(s);
        s.table = testing::trueTable(bodies);
        if (!computedCurve(s.profile, s.table, s.curve)) clearCurve(s.curve);
    }

    NullPrinter printer;
    Graphics gfx;
    std::unique_ptr<Session> session = std::make_unique<Session>(gfx, testing::assetResources());
};

TEST(StatusProgress, EscTypedInAWindowEndsTheSearchEarlyAndTheStatusLineIsAsBefore) {
    WatchedDisplay window;
    Keyboard keyboard("\"A\" Enter Esc");  // A, any key for its notice, the end of the run
    LongSearch run(window, keyboard);
    std::optional<Framebuffer> withBar;
    Clock::time_point typed;
    window.onPresent = [&](const Framebuffer& screen) {
        if (withBar || !barShown(screen)) return;
        withBar = screen;
        typed = Clock::now();
        keyboard.typedAhead = {'x', key::Esc};  // another key typed before it stays
    };
    runInterpretation(*run.session);

    ASSERT_TRUE(withBar) << "the bar was never shown";
    ASSERT_EQ(keyboard.requests.size(), 3u);  // A, the notice, the run's last key
    const Keyboard::Request& notice = keyboard.requests[1];
    EXPECT_LT(notice.at - typed, std::chrono::seconds(2)) << "the search went on after Esc";
    EXPECT_EQ(keyboard.typedAhead, std::deque<int>{'x'});
    EXPECT_TRUE(sameStatusLine(notice.screen, keyboard.requests[0].screen));
    EXPECT_FALSE(sameStatusLine(*withBar, keyboard.requests[0].screen));
}

TEST(StatusProgress, AKeyScriptsKeysWaitForTheSearchToEnd) {
    // The script's Esc after A answers the notice, and the next one ends the run: the search
    // read neither while it worked (it stops by the test's clock, after the bar has shown).
    WatchedDisplay window;
    KeyScriptResult script = parseKeyScript("\"A\" Esc Esc");
    ASSERT_FALSE(script.error);
    ScriptKeys keys(std::move(script.tokens));
    LongSearch run(window, keys);
    bool barSeen = false;
    window.onPresent = [&](const Framebuffer& screen) { barSeen = barSeen || barShown(screen); };
    Clock::time_point started{};
    run.session->searchStop = [&] {
        if (started == Clock::time_point{}) started = Clock::now();
        return Clock::now() - started > std::chrono::milliseconds(800);
    };
    runInterpretation(*run.session);  // a key read too early would leave the run waiting
    EXPECT_TRUE(barSeen);
    EXPECT_TRUE(keys.exhausted());
}

}  // namespace
}  // namespace korvelan
