#include "KVD_Edit/planview/CoverageMask.h"

#include <algorithm>
#include <cstring>

const CCoverageMask::SStamp *CCoverageMask::Find(const Key &key) {
    // Shapes come in runs of one kind and size: the last stamp is asked for most.
    if (m_last != nullptr && m_last->key == key)
        return m_last;
    for (const SStamp &stamp : m_stamps)
        if (stamp.key == key)
            return m_last = &stamp;
    return nullptr;
}

const CCoverageMask::SStamp &CCoverageMask::Keep(SStamp stamp) {
    if (m_stamps.size() < kMostStamps) {
        // Reserved whole at once: the stamps handed out stay where they are.
        if (m_stamps.capacity() < kMostStamps)
            m_stamps.reserve(kMostStamps);
        m_stamps.push_back(std::move(stamp));
        return *(m_last = &m_stamps.back());
    }
    SStamp &slot = m_stamps[m_next];
    m_next = (m_next + 1) % kMostStamps;
    slot = std::move(stamp);
    return *(m_last = &slot);
}

void CCoverageMask::Reset(int left, int top, int width, int height) {
    m_left = left;
    m_top = top;
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    // The backend's 8-bit rows are a multiple of four bytes.
    m_stride = (m_width + 3) & ~3;
    m_data.assign(static_cast<size_t>(m_stride) * static_cast<size_t>(m_height), 0);
}

void CCoverageMask::Add(const SStamp &stamp, int x, int y) {
    const int left = x + stamp.offsetX - m_left;
    const int top = y + stamp.offsetY - m_top;
    const int x0 = std::max(0, -left), x1 = std::min(stamp.width, m_width - left);
    const int y0 = std::max(0, -top), y1 = std::min(stamp.height, m_height - top);
    for (int sy = y0; sy < y1; ++sy) {
        const uint8_t *from = &stamp.alpha[static_cast<size_t>(sy) * stamp.width];
        uint8_t *to = &m_data[static_cast<size_t>(top + sy) * m_stride + left];
        for (int sx = x0; sx < x1; ++sx)
            if (from[sx] != 0)
                to[sx] = Combine(to[sx], from[sx]);
    }
}
