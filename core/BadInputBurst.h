#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace plat {
class Timer;
}

// Tells the user about input from a device that could not be taken (frames of the counting machine, keypad
// messages) without a box for every piece. A burst runs from its first bad piece until the device has sent no
// bad piece for kQuietMs with no box of the burst open. Its first piece is shown at once in its own words; every
// later one is only counted, and the count is told in one more box when the burst ends. So a noisy line costs
// two boxes however long it lasts, and a single bad piece costs one, as before.
class BadInputBurst : public QObject {
public:
    // The quiet that ends a burst (on the window timers' clock).
    static constexpr int kQuietMs = 3000;

    // summary: the text of the closing box for the number of pieces discarded since the last box.
    BadInputBurst(std::function<QString(int)> summary, QObject* parent);

    // A piece that could not be taken; text says why.
    void bad(const QString& text);
    // Pieces dropped without words of their own (more came than can be held); they are told in the closing box.
    void discarded(int count = 1);

    // While a box of the burst is open nothing else of its device is taken.
    bool boxOpen() const { return m_open; }
    bool running() const { return m_running; }
    // Pieces discarded and not yet told.
    int untold() const { return m_untold; }

    // Whether a box may be shown now; a burst that may not be told yet waits for another quiet.
    void setCanTell(const std::function<bool()>& canTell) { m_canTell = canTell; }
    // Runs after each box has closed, to take what waited on the device meanwhile.
    void setAfterBox(const std::function<void()>& afterBox) { m_afterBox = afterBox; }

private:
    bool canTell() const { return !m_canTell || m_canTell(); }
    void restartQuiet();
    void quietEnded();
    void show(const QString& text);

    std::function<QString(int)> m_summary;
    std::function<bool()> m_canTell;
    std::function<void()> m_afterBox;
    plat::Timer* m_quiet;
    bool m_running = false;
    bool m_open = false;
    bool m_told = false; // a box of the running burst has been shown
    int m_untold = 0;
    QString m_firstText; // the words of the first piece, while it is not yet told
};
