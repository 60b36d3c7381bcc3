/*
 * Keeps the last two distinct normal-state frame readings and picks between them: Observe counts
 * repeats of a frame and shifts a new one in, a maximised reading matching the last normal frame
 * flags that reading as possibly the manager's maximised frame, and Requested marks the program's
 * own resize so late readings of the old frame are skipped.
 */
#include "KVD_Edit/app/shell/NormalPlacement.h"

void CNormalPlacement::Observe(const SPlacementRect &frame, EState state, Clock::time_point at) {
    if (state != NORMAL) {
        if (state == MAXIMISED && m_state == NORMAL && m_last && m_previous &&
            m_last->frame == frame && (at - m_last->at < kStateLag || m_last->readings == 1))
            m_maximisedFrameSeenFirst = true;
        else if (m_maximisedFrameSeenFirst && state == MAXIMISED && frame != m_last->frame)
            m_maximisedFrameSeenFirst = false;
        m_state = state;
        return;
    }
    if (m_maximisedFrameSeenFirst) {
        // Leaving maximised while still flagged: the suspect reading is dropped and the one before
        // it restored.
        m_last = m_previous;
        m_previous.reset();
        m_maximisedFrameSeenFirst = false;
    }
    m_state = NORMAL;
    if (m_beforeRequest) {
        if (frame == *m_beforeRequest && at - m_requestAt < kRequestLag)
            return;
        m_beforeRequest.reset();
    }
    if (m_last && m_last->frame == frame) {
        ++m_last->readings;
        return;
    }
    m_previous = m_last;
    m_last = SReading{frame, at, 1};
}

void CNormalPlacement::Requested(const SPlacementRect &frame, const SPlacementRect &before,
                                 Clock::time_point at) {
    Observe(frame, NORMAL, at);
    if (m_state != NORMAL || before == frame)
        return;
    m_beforeRequest = before;
    m_requestAt = at;
}

SPlacementRect CNormalPlacement::Normal() const {
    const std::optional<SReading> &normal = m_maximisedFrameSeenFirst ? m_previous : m_last;
    return normal ? normal->frame : SPlacementRect();
}
