/*
 * Keeps the edit state of a line display settings dialog: a working copy of the display table and
 * the current entry, with two entries per line kind (entry / 2 is the kind). The setters change
 * only the current entry, and only when Editable() allows it. The trace GPS rows can never be
 * selected, and that layer starts hidden. ResolveLineSettings picks the table to keep when the
 * dialog closes. LinePreviewGeometry and DiamondPoints lay out the sample drawing of an entry.
 */
#include "KVD_Edit/planview/LineSettingsLogic.h"

#include "orq_utils/SurveyRange.h"

#include <algorithm>
#include <cstdlib>

// The labels and the check ids below are indexed by kind in the same order. A kind out of range
// gives nullptr here and 0 there.
const char *LineSettingsKindLabel(int kind) {
    static const char *const labels[LINE_KIND_COUNT] = {
        "GPR Line (Local XY coordinates):", "Trace GPS Position:", "Raw GPS:", "GPS Whiskers:"};
    return (kind >= 0 && kind < LINE_KIND_COUNT) ? labels[kind] : nullptr;
}

int LayerCheckId(int kind) {
    static const int ids[LINE_KIND_COUNT] = {IDC_LS_SHOW_LOCAL_XY, IDC_LS_SHOW_TRACE_GPS,
                                             IDC_LS_SHOW_RAW_GPS, IDC_LS_SHOW_WHISKERS};
    return (kind >= 0 && kind < LINE_KIND_COUNT) ? ids[kind] : 0;
}

LineSettingsLogic::LineSettingsLogic(const SLineDisplayTable &start)
    : m_table(start), m_current(2 * LINE_KIND_LOCAL_XY) {
    m_table.LayerShown[LINE_KIND_GPS_TRACE] = false;
    HideTraceGpsStyles(m_table);
}

bool LineSettingsLogic::IsEntryEditable(int entry) {
    return IsEntryShown(entry);
}

bool LineSettingsLogic::IsEntryShown(int entry) {
    return entry >= 0 && entry < SLineDisplayTable::kEntryCount && entry / 2 != LINE_KIND_GPS_TRACE;
}

int LineSettingsLogic::EditMarkIndex(int entry) {
    // The trace rows have no marks of their own: they borrow those of the LocalXY rows.
    if (entry < 0 || entry >= SLineDisplayTable::kEntryCount)
        return 0;
    // Kinds up to the trace kind map to 0 or 1, which are the LocalXY rows. Later entries move
    // down by 2, so the mark list has no slots for the two trace rows.
    if (entry / 2 <= LINE_KIND_GPS_TRACE)
        return entry % 2;
    return entry - 2;
}

bool LineSettingsLogic::SelectEntry(int entry) {
    if (!IsEntryEditable(entry))
        return false;
    m_current = entry;
    return true;
}

void LineSettingsLogic::ToggleLayer(int kind) {
    if (kind >= 0 && kind < LINE_KIND_COUNT)
        m_table.LayerShown[kind] = !m_table.LayerShown[kind];
}

void LineSettingsLogic::SetLineStyle(int style) {
    if (Editable())
        m_table.Entry[m_current].LineStyle =
            std::clamp(style, 0, static_cast<int>(LINE_STYLE_NONE));
}

int LineSettingsLogic::SetLineWidth(float width) {
    // A width in [0, MAX_LINE_WIDTH + 1) is truncated, so MAX_LINE_WIDTH + 0.9 is stored as
    // MAX_LINE_WIDTH. Any other width leaves the entry unchanged. The stored width is returned so
    // the field can show it.
    if (Editable() && width >= 0.0f && width < MAX_LINE_WIDTH + 1.0f)
        m_table.Entry[m_current].LineWidth = static_cast<int32_t>(width);
    return m_table.Entry[m_current].LineWidth;
}

void LineSettingsLogic::SetMarkerStyle(int style) {
    if (Editable())
        m_table.Entry[m_current].MarkerStyle = std::clamp(style, 0, static_cast<int>(MARKER_NONE));
}

void LineSettingsLogic::SetLineColour(uint32_t colour) {
    if (Editable())
        m_table.Entry[m_current].LineColour = colour;
}

void LineSettingsLogic::SetMarkerColour(uint32_t colour) {
    if (Editable())
        m_table.Entry[m_current].MarkerColour = colour;
}

SMarkerSizeEdit LineSettingsLogic::SetMarkerSizeText(const std::string &text, bool leaving) {
    SMarkerSizeEdit result;
    SLineDisplayEntry &entry = m_table.Entry[m_current];
    result.size = entry.MarkerSize;
    // Digits and one '.' only, the text cut at the first other character; a size outside the
    // range becomes the nearer bound.
    result.check = CheckNumericText(text, false, kMinMarkerSize, kMaxMarkerSize, 0);
    const std::string &kept = result.check.text;
    if (kept.empty() || kept == ".") {
        // On the way to a number while typed; left so, the field shows the stored size again.
        if (!leaving)
            return result;
        result.check.valid = false;
        result.check.changed = true;
        result.check.selectAll = true;
        result.check.text = std::to_string(entry.MarkerSize);
        result.check.message = ORQ::kNotANumberMessage;
        return result;
    }
    // The size is truncated, so the kept text "3.7" stores 3.
    if (Editable())
        entry.MarkerSize = static_cast<int>(ParseDoubleC(kept));
    result.size = entry.MarkerSize;
    return result;
}

void LineSettingsLogic::Defaults() {
    SetDefaultLineDisplaySettings(m_table);
}

SLineSettingsOutcome ResolveLineSettings(bool ok, const SLineDisplayTable &kept,
                                         const SLineDisplayTable &edited) {
    SLineSettingsOutcome outcome;
    // Cancel, or OK with nothing changed, both give back the kept table with modified false.
    outcome.modified = ok && edited != kept;
    outcome.table = outcome.modified ? edited : kept;
    return outcome;
}

SPreviewGeometry LinePreviewGeometry(int left, int top, int right, int bottom,
                                     const SLineDisplayEntry &entry) {
    SPreviewGeometry g;
    g.frameLeft = left;
    g.frameTop = top;
    // The frame's right and bottom edges are inclusive, one less than the exclusive rectangle
    // bounds.
    g.frameRight = right - 1;
    g.frameBottom = bottom - 1;
    g.centreY = top + (bottom - top) / 2;
    g.line = entry.LineStyle >= 0 && entry.LineStyle < LINE_STYLE_NONE;
    g.lineLeft = left;
    g.lineRight = right;
    g.markerStyle = entry.MarkerStyle;
    if (entry.MarkerStyle >= MARKER_SQUARE && entry.MarkerStyle < MARKER_NONE) {
        const int s = entry.MarkerSize;
        // Five markers sit at quarter steps with integer division. For left 0 and right 102 the
        // step is 25, giving x 0, 25, 50, 75, 100. Each marker's top is centreY minus half its
        // size.
        for (int k = 0; k <= 4; ++k)
            g.markers.push_back({left + k * ((right - left) / 4), g.centreY - s / 2, s});
    }
    return g;
}

std::vector<std::pair<int, int>> DiamondPoints(const SPreviewMarker &m, int c) {
    // The result is a closed outline with the first point repeated: left, top, right, bottom
    // corners. For x 10, centre 50 and size 8 it is (10,50), (14,46), (18,50), (14,54), (10,50).
    const int h = m.size / 2;
    return {{m.x, c}, {m.x + h, c - h}, {m.x + m.size, c}, {m.x + h, c + h}, {m.x, c}};
}
