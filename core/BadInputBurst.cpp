/*
 * Gathers bad device input into bursts and keeps the error boxes to a few. bad and discarded feed
 * the running burst and restart the quiet timer; only the first piece, when no box is open and
 * canTell allows, is shown at once. When the quiet ends, quietEnded either closes an empty burst
 * or shows one box for the pieces not yet told. m_open stays set while the box is up.
 */
#include "core/BadInputBurst.h"

#include "platform/Dialogs.h"
#include "platform/Timer.h"

BadInputBurst::BadInputBurst(std::function<QString(int)> summary, QObject* parent)
    : QObject(parent), m_summary(std::move(summary)), m_quiet(new plat::Timer(kQuietMs, this)) {
    connect(m_quiet, &plat::Timer::timeout, this, &BadInputBurst::quietEnded);
}

void BadInputBurst::bad(const QString& text) {
    if (!m_running && !m_open && canTell()) {
        m_running = true;
        show(text);
        return;
    }
    // The first text is kept only while nothing has been told or counted, so a lone piece can
    // still be shown in its own words.
    if (!m_told && m_untold == 0)
        m_firstText = text;
    m_running = true;
    ++m_untold;
    restartQuiet();
}

void BadInputBurst::discarded(int count) {
    if (count <= 0)
        return;
    m_running = true;
    m_untold += count;
    restartQuiet();
}

void BadInputBurst::restartQuiet() {
    m_quiet->stop();
    m_quiet->start();
}

void BadInputBurst::quietEnded() {
    m_quiet->stop();
    if (m_open)
        return; // the box restarts the quiet when it closes
    // Nothing is untold after the last box, so the burst ends and its state is reset.
    if (m_untold == 0) {
        m_running = false;
        m_told = false;
        m_firstText.clear();
        return;
    }
    if (!canTell()) {
        restartQuiet();
        return;
    }
    // A burst of one piece that could not be shown at once is told in that piece's own words.
    const QString text = m_untold == 1 && !m_told && !m_firstText.isEmpty() ? m_firstText : m_summary(m_untold);
    m_untold = 0;
    m_firstText.clear();
    show(text);
}

void BadInputBurst::show(const QString& text) {
    m_open = true;
    m_told = true;
    try {
        plat::ShowError(text);
    } catch (...) {
    }
    m_open = false;
    restartQuiet();
    if (m_afterBox)
        m_afterBox();
}
