#pragma once

// What the GPS data hold of a line, read without handing anything out: a hand-out changes what
// the data know of how the line's points were built.

#include "KVD_Edit/GPSINFO/GPSInfo.h"

#include <cstdio>
#include <string>

namespace kvdtest {

// The record of the line of set, or null.
inline const CGPSInfo::SLineRecord *GpsLineOf(const CGPSInfo &gps, int set, int line) {
    for (const CGPSInfo::SSetRecord &s : gps.Sets())
        for (const CGPSInfo::SLineRecord &l : s.lines)
            if (s.set == set && l.line == line)
                return &l;
    return nullptr;
}

// The line's point count and last GPS trace, then for each trace in use its point's sources and
// trace (a point not stored as an empty one) and its sentence.
inline std::string GpsLineText(const CGPSInfo &gps, int set, int line) {
    const CGPSInfo::SLineRecord *l = GpsLineOf(gps, set, line);
    if (!l)
        return "no line";
    std::string text =
        "count " + std::to_string(l->pointCount) + " last " + std::to_string(l->lastGpsTrace);
    char buffer[160];
    for (int t = 1; t <= l->pointCount; ++t) {
        const CGPSInfo::SGPSPoint p =
            size_t(t) <= l->points.size() ? l->points[size_t(t) - 1] : CGPSInfo::SGPSPoint();
        text += "\n" + std::to_string(t) + ":";
        for (const CGPSInfo::SPointSource &s : p.source) {
            std::snprintf(buffer, sizeof buffer, " %.17g %.17g %.17g %d %d %c|", s.easting,
                          s.northing, s.gpsElevation, s.zone, s.kind, s.letter ? s.letter : '-');
            text += buffer;
        }
        text += std::to_string(p.trace) + l->Sentence(t);
    }
    return text;
}

} // namespace kvdtest
