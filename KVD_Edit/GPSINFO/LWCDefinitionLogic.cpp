/*
 * Keeps a local-to-world definition consistent while it is edited: two reference points, each with
 * local coordinates and world coordinates held as either lat/long or UTM, plus a zone, hemisphere
 * letter, rotation and shift. All edits go to m_working; m_displayMode picks the kind the world
 * fields are shown in (0 lat/long, 1 UTM), while GlobalKind records the kind the points are stored
 * in. FieldValue converts between the two kinds on read, and BringStoredKindToDisplay converts the
 * stored points before a world value is written. Recompute derives rotation and shift from the
 * points and heading, and Validate, CheckRanges and ValidateForApply gate it and the caller. Zone
 * and hemisphere changes run through AdjustPointsToZone, which can ask the caller through
 * AskAdjust before accepting points that do not reproject.
 */
#include "KVD_Edit/GPSINFO/LWCDefinitionLogic.h"

#include "KVD_Edit/GPSINFO/GPSConfig.h"
#include "KVD_Edit/app/document/DocumentCommands.h"
#include "KVD_Edit/app/shell/Helpers.h"
#include "KVD_Edit/planview/PlanRenderer.h"
#include "orq_utils/Measure.h"
#include "orq_utils/SurveyRange.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using ORQ::Transform::SPoint2D;
using ORQ::Transform::STransformParams;

namespace {

// Rotation is stored in degrees, but the transform parameters use radians, so every crossing
// multiplies or divides by kPi / 180.
constexpr double kPi = 3.141592653589793;

ORQ::EUnitType UnitOf(const SLocalWorldDef &def) {
    return static_cast<ORQ::EUnitType>(def.Unit);
}

// Local coordinates are kept in the record's own unit; the transform functions need metres.
double ToMetres(const SLocalWorldDef &def, double value) {
    return ORQ::CMeasure::ConvertTo(value, UnitOf(def), ORQ::UNIT_M);
}

// i must be 0 or 1; nothing checks the index.
SPoint2D LocalMetres(const SLocalWorldDef &def, int i) {
    return {ToMetres(def, def.RefPoint[i].LocalX), ToMetres(def, def.RefPoint[i].LocalY)};
}

// Uses the point's own zone and letter, not the record's current zone; AdjustPointsToZone relies
// on this when a point still carries an older zone.
SUTMCoord PointUTM(const SLocalWorldDef::SRefPoint &p) {
    SUTMCoord utm;
    utm.northing = p.NorthingOrLatitude;
    utm.easting = p.EastingOrLongitude;
    utm.zone = p.Zone;
    utm.letter = p.ZoneLetter;
    return utm;
}

// Into [0, 360).
double ReduceHeading(double heading) {
    // A non-finite heading becomes 0. For example, -30 gives fmod -30, plus 360 is 330; 720 gives
    // 0. A tiny negative value such as -1e-17 plus 360 rounds to exactly 360.0, which the last
    // line maps to 0.
    if (!std::isfinite(heading))
        return 0.0;
    double h = std::fmod(heading, 360.0);
    if (h < 0)
        h += 360.0;
    return h >= 360.0 ? 0.0 : h;
}

// Used to compare displayed world values at 12 decimals, so two values that differ only beyond
// that count as equal.
std::string Format12(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.12f", value);
    return text;
}

} // namespace

const char *const CLWCDefinitionLogic::kUTMMessage =
    "Invalid UTM:\nThe UTM Easting is limited to neighboring zones: \n -1,000,000 to 2,000,000. "
    "\nThe allowed UTM Northing value is function of Hemisphere and \nEasting, and is limited to "
    "an equivalent Latitude of -80 to \n84 degress. \nUTM Northing range for Northern Hemisphere "
    "is roughly : \n-8,882,300 to 9,328,500 \n(or 1,117,700 to 19,328,500 for Southern "
    "Hemisphere), \nwhere roughly is +/-800.";
const char *const CLWCDefinitionLogic::kLatLongMessage =
    "Invalid GPS Coordinate\nValid LatLong Values:\n\tLatitude -80.0 to 84.0\n\tLongitude -180.0 "
    "to 180.0\n";
const char *const CLWCDefinitionLogic::kAdjustMessage =
    "Unable to adjust Reference point to account\nfor the requested UTM Zone change.\n\nPlease "
    "verify your Reference Point(s) are still correct.";
const char *const CLWCDefinitionLogic::kFitMessage =
    "The two reference points are too close together to define the relationship.\nPlease "
    "enter reference points further apart.";

// leaving is true when the field is being left. Text corrections from the shared check are passed
// through whatever the action, and value is set only when a number was read.
CLWCDefinitionLogic::STypedField
CLWCDefinitionLogic::ReadTypedField(EField field, const std::string &text, bool leaving) {
    const bool heading = field == FIELD_HEADING;
    STypedField typed;
    // The shared numeric check: the text is cut at the first character that is not a digit, the
    // one '.' or a leading '-' (none in the heading); a heading beyond 0 to 360, compared at
    // whole degrees, becomes the nearer bound with its message.
    const SNumericEditCheck check =
        CheckNumericText(text, !heading, heading ? 0 : -1, heading ? 360 : -1, 0);
    typed.text = check.text;
    typed.changed = check.changed;
    typed.selectAll = check.selectAll;
    typed.caret = check.caret;
    typed.message = check.message;
    double value = 0;
    const ORQ::ETypedNumber read = ORQ::ReadSurveyNumber(check.text, value);
    // An incomplete number is refused, with the not-a-number message, only once the field is left;
    // while typing it waits.
    if (read == ORQ::TYPED_NOT_A_NUMBER) {
        // A number on its way ("", "-", ".") waits until the field is left.
        typed.action = leaving ? TYPED_REFUSE : TYPED_WAIT;
        if (leaving)
            typed.message = ORQ::kNotANumberMessage;
        return typed;
    }
    // A number outside the survey range is refused at once, whether or not the field is being
    // left.
    if (read == ORQ::TYPED_OUT_OF_RANGE) {
        typed.action = TYPED_REFUSE;
        typed.message = ORQ::kSurveyRangeMessage;
        return typed;
    }
    typed.value = value;
    return typed;
}

// m_previewed starts as the untouched definition. The display mode starts on the stored kind, so
// nonzero GlobalKind (UTM) shows UTM.
CLWCDefinitionLogic::CLWCDefinitionLogic(const SLocalWorldDef &definition, bool hasGPSData)
    : m_working(definition), m_previewed(definition), m_hasGPSData(hasGPSData),
      m_displayMode(definition.GlobalKind != 0 ? 1 : 0) {
    // ZoneA of -1 means no A zone is stored; it is filled from the current zone so later resets to
    // ZoneA have a real value.
    if (m_working.ZoneA == -1) {
        m_working.ZoneA = m_working.Zone;
        m_working.ZoneLetterA = m_working.ZoneLetter;
    }
}

void CLWCDefinitionLogic::SetConfiguration(const std::string &configuration, bool opening) {
    m_configuration = configuration;
    if (opening)
        m_openingConfiguration = configuration;
    // Also writes the ellipsoid into m_working, which every GPS conversion and
    // NorthRotationDegrees then read.
    BuildGPSFormatString(configuration, &m_working.Ellipsoid);
}

void CLWCDefinitionLogic::Initialise() {
    SLocalWorldDef &w = m_working;
    if (w.Zone == -1) {
        w.Zone = w.ZoneA;
        w.ZoneLetter = w.ZoneLetterA;
    }
    // The heading is derived from the stored rotation before any Recompute, because the one-point
    // path turns the heading back into a rotation.
    HeadingFromRotation();
    bool allZero = true;
    for (const auto &p : w.RefPoint)
        allZero = allZero && p.NorthingOrLatitude == 0 && p.EastingOrLongitude == 0;
    // With no world coordinates and no GPS data, both world points equal zero, so a two-point
    // Validate would fail as a duplicate and Recompute would stop early. The flag is dropped for
    // one pass so the one-point path runs, then restored.
    if (allZero && !m_hasGPSData) {
        const bool two = w.TwoPointDefinition;
        w.TwoPointDefinition = false;
        Recompute();
        w.TwoPointDefinition = two;
    } else if (!w.TwoPointDefinition) {
        Recompute();
    }
    if (!w.TwoPointDefinition)
        w.RatioCheckBox = true;
    // LastGPSView of -1 means no stored view. Otherwise, if it disagrees with the stored kind, the
    // display switches, but only if the record validates.
    if (w.LastGPSView != -1 && (w.LastGPSView != 0) != (w.GlobalKind != 0))
        SetDisplayMode(w.LastGPSView != 0 ? 1 : 0);
    // The snapshot is taken after the initial adjustments, so it reflects the record as first
    // shown.
    m_previewed = m_working;
}

void CLWCDefinitionLogic::SetUnit(int unit) {
    ConvertLocalWorldUnit(m_working, unit);
}

SLatLong CLWCDefinitionLogic::PointLL(int i) const {
    SLatLong ll;
    ll.latitude = m_working.RefPoint[i].NorthingOrLatitude;
    ll.longitude = m_working.RefPoint[i].EastingOrLongitude;
    return ll;
}

// The stored shifts carry the opposite sign of the transform parameters (Recompute writes
// -out.shiftX), so they are negated back before the north rotation for the record's zone is
// computed.
double CLWCDefinitionLogic::NorthRotationDegrees() const {
    STransformParams params;
    params.shiftX = -m_working.ShiftX;
    params.shiftY = -m_working.ShiftY;
    params.rotation = m_working.Rotation * kPi / 180.0;
    return CPlanRenderer::ComputeNorthRotation(&params, m_working.Zone, m_working.ZoneLetter,
                                               m_working.Ellipsoid) *
           180.0 / kPi;
}

void CLWCDefinitionLogic::HeadingFromRotation() {
    // The heading is the rotation plus the north correction, reduced: rotation 10 with north -1.5
    // gives 8.5, and rotation -5 with north 0 gives 355.
    m_heading = ReduceHeading(m_working.Rotation + NorthRotationDegrees());
}

void CLWCDefinitionLogic::RotationFromHeading() {
    // Not reduced, so the rotation may fall outside 0 to 360.
    m_working.Rotation = m_heading - NorthRotationDegrees();
}

// World fields are returned in the displayed kind without changing the stored values. The boolean
// comparison picks the index: a P2 field gives 1, otherwise 0.
double CLWCDefinitionLogic::FieldValue(EField field) const {
    const SLocalWorldDef &w = m_working;
    switch (field) {
    case FIELD_P1_LOCAL_X:
    case FIELD_P2_LOCAL_X:
        return w.RefPoint[field == FIELD_P2_LOCAL_X].LocalX;
    case FIELD_P1_LOCAL_Y:
    case FIELD_P2_LOCAL_Y:
        return w.RefPoint[field == FIELD_P2_LOCAL_Y].LocalY;
    case FIELD_P1_EAST:
    case FIELD_P1_NORTH:
    case FIELD_P2_EAST:
    case FIELD_P2_NORTH: {
        const int i = field == FIELD_P2_EAST || field == FIELD_P2_NORTH;
        const bool east = field == FIELD_P1_EAST || field == FIELD_P2_EAST;
        const auto &p = w.RefPoint[i];
        double e = p.EastingOrLongitude, n = p.NorthingOrLatitude;
        // Stored UTM shown as lat/long converts with each point's own zone; stored lat/long shown
        // as UTM is forced into the record's zone.
        if (m_displayMode == 0 && w.GlobalKind != 0) {
            SLatLong ll;
            GPS_UTMtoLL(PointUTM(p), ll, w.Ellipsoid);
            e = ll.longitude;
            n = ll.latitude;
        } else if (m_displayMode == 1 && w.GlobalKind == 0) {
            SUTMCoord utm;
            utm.zone = w.Zone;
            utm.letter = w.ZoneLetter;
            GPS_LLtoUTMZone(PointLL(i), utm, w.Ellipsoid);
            e = utm.easting;
            n = utm.northing;
        }
        return east ? e : n;
    }
    case FIELD_HEADING:
        return m_heading;
    case FIELD_ZONE:
        return w.Zone;
    default:
        return 0.0;
    }
}

// Only the points in use are checked. A later bad field overwrites an earlier one, so the field
// reported is the last bad one: point 2's north wins over point 2's east and over point 1.
CLWCDefinitionLogic::SCheck CLWCDefinitionLogic::CheckRanges() const {
    const SLocalWorldDef &w = m_working;
    const bool utm = w.GlobalKind != 0;
    SCheck check;
    const int points = w.TwoPointDefinition ? 2 : 1;
    for (int i = 0; i < points; ++i) {
        const auto &p = w.RefPoint[i];
        const EField east = i == 0 ? FIELD_P1_EAST : FIELD_P2_EAST;
        const EField north = i == 0 ? FIELD_P1_NORTH : FIELD_P2_NORTH;
        const double e = p.EastingOrLongitude, n = p.NorthingOrLatitude;
        bool eastBad, northBad;
        if (utm) {
            eastBad = !(e >= -1000000.0 && e <= 2000000.0);
            // The record's zone letter decides the hemisphere for both points; letters from 'N'
            // upward are northern.
            northBad = w.ZoneLetter >= 'N' ? !(n >= -8882300.0 && n <= 9329500.0)
                                           : !(n >= 0.0 && n <= 19329500.0);
        } else {
            eastBad = !(e >= -180.0 && e <= 180.0);
            northBad = !(n >= -80.0 && n <= 84.0);
        }
        if (eastBad) {
            check.ok = false;
            check.field = east;
        }
        if (northBad) {
            check.ok = false;
            check.field = north;
        }
    }
    // Values inside the bounds can still fail to convert, so each point in use is run through the
    // conversion. The check stops at the first failure and keeps the field already set.
    if (check.ok) {
        for (int i = 0; i < points && check.ok; ++i) {
            if (utm) {
                SLatLong ll;
                check.ok = GPS_UTMtoLL(PointUTM(w.RefPoint[i]), ll, w.Ellipsoid) != 0;
            } else {
                SUTMCoord out;
                check.ok = GPS_LLtoUTM(PointLL(i), out, w.Ellipsoid) != 0;
            }
        }
    }
    if (!check.ok)
        check.message = utm ? kUTMMessage : kLatLongMessage;
    return check;
}

CLWCDefinitionLogic::SCheck CLWCDefinitionLogic::Validate() const {
    const SLocalWorldDef &w = m_working;
    // With GPS disabled nothing is checked, and the default check is returned.
    if (!w.EnableGPS)
        return {};
    if (w.TwoPointDefinition) {
        const auto &a = w.RefPoint[0], &b = w.RefPoint[1];
        // Local points compare at 3 decimals in the record's unit: 100.0004 and 100.0001 both
        // round to 100.000 and count as duplicates. World points compare as displayed, through
        // FieldValue.
        if (RoundToDecimals(a.LocalX, 3) == RoundToDecimals(b.LocalX, 3) &&
            RoundToDecimals(a.LocalY, 3) == RoundToDecimals(b.LocalY, 3))
            return {false, kDuplicateMessage, FIELD_P1_LOCAL_X};
        if (Format12(FieldValue(FIELD_P1_EAST)) == Format12(FieldValue(FIELD_P2_EAST)) &&
            Format12(FieldValue(FIELD_P1_NORTH)) == Format12(FieldValue(FIELD_P2_NORTH)))
            return {false, kDuplicateMessage, FIELD_P1_EAST};
    }
    return CheckRanges();
}

CLWCDefinitionLogic::SCheck CLWCDefinitionLogic::ValidateForApply() const {
    SCheck check = Validate();
    // m_fitFailed is only as current as the last Recompute, so apply should follow a Recompute of
    // the latest values.
    if (check.ok && m_working.EnableGPS && m_working.TwoPointDefinition && m_fitFailed)
        return {false, kFitMessage, FIELD_P1_LOCAL_X};
    return check;
}

void CLWCDefinitionLogic::Recompute() {
    SLocalWorldDef &w = m_working;
    // While lat/long is both stored and shown, the zone follows point 1: whatever zone point 1
    // falls in is written to the record and to both points.
    if (m_displayMode == 0 && w.GlobalKind == 0) {
        SUTMCoord utm;
        if (GPS_LLtoUTM(PointLL(0), utm, w.Ellipsoid)) {
            w.Zone = utm.zone;
            w.ZoneLetter = static_cast<char>(utm.letter);
            for (auto &p : w.RefPoint) {
                p.Zone = utm.zone;
                p.ZoneLetter = static_cast<char>(utm.letter);
            }
        }
    }
    // An invalid record leaves rotation, shift and m_fitFailed as they were.
    if (!Validate().ok)
        return;
    if (w.TwoPointDefinition) {
        SPoint2D world[2];
        bool converted = true;
        // Both world points are taken in UTM of the record's zone, with lat/long forced into that
        // zone, and both local points in metres before the two-point fit.
        for (int i = 0; i < 2; ++i) {
            world[i] = {w.RefPoint[i].EastingOrLongitude, w.RefPoint[i].NorthingOrLatitude};
            if (w.GlobalKind == 0) {
                SUTMCoord utm;
                utm.zone = w.Zone;
                utm.letter = w.ZoneLetter;
                converted = converted && GPS_LLtoUTMZone(PointLL(i), utm, w.Ellipsoid);
                world[i] = {utm.easting, utm.northing};
            }
        }
        STransformParams out;
        m_fitFailed = !converted ||
                      !ORQ::Transform::ComputeTwoPointTransform(&out, world[0], LocalMetres(w, 0),
                                                                world[1], LocalMetres(w, 1));
        // On a failed fit the previous rotation and shift stay, but the heading is still refreshed
        // from them.
        if (!m_fitFailed) {
            w.Rotation = out.rotation * 180.0 / kPi;
            w.ShiftX = -out.shiftX;
            w.ShiftY = -out.shiftY;
        }
        HeadingFromRotation();
        return;
    }
    m_fitFailed = false;
    // One-point path: the rotation comes from the heading, then the fit finds the shift that puts
    // point 1's local position on its world position at that rotation.
    RotationFromHeading();
    SPoint2D world{w.RefPoint[0].EastingOrLongitude, w.RefPoint[0].NorthingOrLatitude};
    if (w.GlobalKind == 0) {
        SUTMCoord utm;
        utm.zone = w.Zone;
        utm.letter = w.ZoneLetter;
        if (!GPS_LLtoUTMZone(PointLL(0), utm, w.Ellipsoid))
            return;
        world = {utm.easting, utm.northing};
    }
    STransformParams out;
    if (!ORQ::Transform::ComputeOnePointTransform(&out, world, LocalMetres(w, 0),
                                                  w.Rotation * kPi / 180.0))
        return;
    w.Rotation = out.rotation * 180.0 / kPi;
    w.ShiftX = -out.shiftX;
    w.ShiftY = -out.shiftY;
    // The fitted transform maps local metres to world, so point 2's world position is derived from
    // its local coordinates and written back in the stored kind.
    ORQ::Transform::CTransformMatrix2D transform(&out);
    const SPoint2D p2 = transform.Transform(LocalMetres(w, 1));
    auto &point2 = w.RefPoint[1];
    if (w.GlobalKind != 0) {
        point2.EastingOrLongitude = p2.x;
        point2.NorthingOrLatitude = p2.y;
    } else {
        SUTMCoord utm;
        utm.easting = p2.x;
        utm.northing = p2.y;
        utm.zone = w.Zone;
        utm.letter = w.ZoneLetter;
        SLatLong ll;
        // If the conversion back to lat/long fails, point 2 keeps its previous world values.
        if (GPS_UTMtoLLEQFix(utm, ll, w.Ellipsoid, 1)) {
            point2.EastingOrLongitude = ll.longitude;
            point2.NorthingOrLatitude = ll.latitude;
        }
    }
}

// The display kind cannot change while the record is invalid; the check is returned so the caller
// can show the message and field.
CLWCDefinitionLogic::SCheck CLWCDefinitionLogic::SetDisplayMode(int mode) {
    SCheck check = Validate();
    if (check.ok)
        m_displayMode = mode != 0 ? 1 : 0;
    return check;
}

void CLWCDefinitionLogic::SetTwoPoint(bool two) {
    m_working.TwoPointDefinition = two;
    if (!two)
        m_working.RatioCheckBox = true;
}

// Converts the stored points into the displayed kind so that a value typed in the displayed kind
// lands in the same kind as the stored one. It returns false with the record untouched if a
// required point fails to convert.
bool CLWCDefinitionLogic::BringStoredKindToDisplay() {
    SLocalWorldDef &w = m_working;
    // Both points are converted into temporaries and committed together, so a point that does
    // not convert never leaves the other in a kind the record does not say.
    SLocalWorldDef::SRefPoint points[2] = {w.RefPoint[0], w.RefPoint[1]};
    if (m_displayMode == 0 && w.GlobalKind != 0) {
        for (auto &p : points) {
            SLatLong ll;
            if (!GPS_UTMtoLLEQFix(PointUTM(p), ll, w.Ellipsoid, 1))
                return false;
            p.EastingOrLongitude = ll.longitude;
            p.NorthingOrLatitude = ll.latitude;
        }
        w.RefPoint[0] = points[0];
        w.RefPoint[1] = points[1];
        w.GlobalKind = 0;
    } else if (m_displayMode == 1 && w.GlobalKind == 0) {
        for (int i = 0; i < 2; ++i) {
            auto &p = points[i];
            p.Zone = w.Zone;
            p.ZoneLetter = w.ZoneLetter;
            SUTMCoord utm;
            utm.zone = w.Zone;
            utm.letter = w.ZoneLetter;
            SLatLong ll;
            ll.latitude = p.NorthingOrLatitude;
            ll.longitude = p.EastingOrLongitude;
            if (GPS_LLtoUTMZone(ll, utm, w.Ellipsoid)) {
                p.EastingOrLongitude = utm.easting;
                p.NorthingOrLatitude = utm.northing;
            } else if (!(i == 1 && !w.TwoPointDefinition)) {
                return false;
            }
        }
        w.RefPoint[0] = points[0];
        w.RefPoint[1] = points[1];
        w.GlobalKind = 1;
    }
    return true;
}

// Only stores the value; it does not call Recompute.
void CLWCDefinitionLogic::SetLocalValue(EField field, double value) {
    auto &points = m_working.RefPoint;
    switch (field) {
    case FIELD_P1_LOCAL_X:
        points[0].LocalX = value;
        break;
    case FIELD_P1_LOCAL_Y:
        points[0].LocalY = value;
        break;
    case FIELD_P2_LOCAL_X:
        points[1].LocalX = value;
        break;
    case FIELD_P2_LOCAL_Y:
        points[1].LocalY = value;
        break;
    default:
        break;
    }
}

bool CLWCDefinitionLogic::SetWorldValue(EField field, double value) {
    // The stored points are first brought to the displayed kind, so value is in the same kind as
    // the stored value it replaces. A non-world field returns false after that conversion.
    if (!BringStoredKindToDisplay())
        return false;
    SLocalWorldDef &w = m_working;
    const int i = field == FIELD_P2_EAST || field == FIELD_P2_NORTH;
    if (field == FIELD_P1_EAST || field == FIELD_P2_EAST)
        w.RefPoint[i].EastingOrLongitude = value;
    else if (field == FIELD_P1_NORTH || field == FIELD_P2_NORTH)
        w.RefPoint[i].NorthingOrLatitude = value;
    else
        return false;
    // In lat/long, moving point 1 into another zone moves the record's zone; the points' own zones
    // are updated by the next Recompute.
    if (i == 0 && w.GlobalKind == 0) {
        SUTMCoord utm;
        if (GPS_LLtoUTM(PointLL(0), utm, w.Ellipsoid) &&
            (utm.zone != w.Zone || utm.letter != w.ZoneLetter)) {
            w.Zone = utm.zone;
            w.ZoneLetter = static_cast<char>(utm.letter);
        }
    }
    return true;
}

void CLWCDefinitionLogic::SetHeading(double heading) {
    m_heading = ReduceHeading(heading);
    // For a valid two-point record the fit overwrites this heading, so a typed heading lasts only
    // in one-point mode.
    Recompute();
}

// Call after the record's zone or letter has changed. Stored lat/long points need no change,
// because a zone does not alter their values. For UTM points, a first pass checks that each point
// carrying another zone converts to lat/long, reprojects into the new zone without being moved to
// another zone, and round-trips to the same lat/long at 5 decimals.
bool CLWCDefinitionLogic::AdjustPointsToZone(const AskAdjust &ask) {
    SLocalWorldDef &w = m_working;
    if (w.GlobalKind == 0 && !BringStoredKindToDisplay())
        return false;
    bool failed = false;
    if (w.GlobalKind != 0) {
        for (int i = 0; i < 2 && !failed; ++i) {
            const auto &p = w.RefPoint[i];
            SLatLong ll;
            if (!GPS_UTMtoLLEQFix(PointUTM(p), ll, w.Ellipsoid, 1)) {
                // A point that cannot convert from UTM is skipped; it counts as a failure only for
                // point 2 of a two-point definition.
                failed = i == 1 && w.TwoPointDefinition;
                continue;
            }
            if (p.Zone == w.Zone && p.ZoneLetter == w.ZoneLetter)
                continue;
            SUTMCoord utm;
            utm.zone = w.Zone;
            utm.letter = w.ZoneLetter;
            SLatLong back;
            const bool ok = GPS_LLtoUTMZone(ll, utm, w.Ellipsoid) && utm.zone == w.Zone &&
                            GPS_UTMtoLL(utm, back, w.Ellipsoid) &&
                            RoundToDecimals(back.latitude, 5) == RoundToDecimals(ll.latitude, 5) &&
                            RoundToDecimals(back.longitude, 5) == RoundToDecimals(ll.longitude, 5);
            failed = !ok;
        }
    }
    // On a failure the caller is asked. With no callback, or a refusal, false is returned and the
    // caller restores the old zone. Accepting relabels the points with the new zone but keeps
    // their coordinates.
    if (failed) {
        if (!ask || !ask(kAdjustMessage))
            return false;
        if (w.GlobalKind != 0) {
            for (auto &p : w.RefPoint) {
                p.Zone = w.Zone;
                p.ZoneLetter = w.ZoneLetter;
            }
        }
        return true;
    }
    // Second pass: each convertible point in another zone is reprojected into the new zone.
    if (w.GlobalKind != 0) {
        for (auto &p : w.RefPoint) {
            SLatLong ll;
            if ((p.Zone == w.Zone && p.ZoneLetter == w.ZoneLetter) ||
                !GPS_UTMtoLLEQFix(PointUTM(p), ll, w.Ellipsoid, 1))
                continue;
            p.Zone = w.Zone;
            p.ZoneLetter = w.ZoneLetter;
            SUTMCoord utm;
            utm.zone = w.Zone;
            utm.letter = w.ZoneLetter;
            if (GPS_LLtoUTMZone(ll, utm, w.Ellipsoid)) {
                p.EastingOrLongitude = utm.easting;
                p.NorthingOrLatitude = utm.northing;
            }
        }
    }
    return true;
}

CLWCDefinitionLogic::SCheck CLWCDefinitionLogic::ChangeZone(const std::string &text,
                                                            const AskAdjust &ask) {
    // A whole number as every field reads it: "1e300" is no zone 1, and 5.5 no zone at all.
    double typed = 0;
    // The fabs limit keeps the int cast in range. For example, "12" gives zone 12, while "12.5",
    // "0" and "61" all end in kZoneMessage.
    const bool whole = ORQ::ReadSurveyNumber(text, typed) == ORQ::TYPED_NUMBER &&
                       typed == std::floor(typed) && std::fabs(typed) <= 60;
    const int zone = whole ? static_cast<int>(typed) : 0;
    if (zone < 1 || zone > 60)
        return {false, kZoneMessage, FIELD_ZONE};
    SLocalWorldDef &w = m_working;
    if (zone == w.Zone)
        return {};
    if (w.GlobalKind == 0)
        BringStoredKindToDisplay();
    const int old = w.Zone;
    w.Zone = zone;
    // On refusal the old zone is restored and the message is empty, because the prompt has already
    // been shown.
    if (!AdjustPointsToZone(ask)) {
        w.Zone = old;
        return {false, "", FIELD_ZONE};
    }
    // Recompute runs only for a valid record, so an invalid one keeps its rotation and shift.
    SCheck check = Validate();
    if (check.ok)
        Recompute();
    return check;
}

void CLWCDefinitionLogic::ChangeHemisphere(bool southern, const AskAdjust &ask) {
    SLocalWorldDef &w = m_working;
    const char old = w.ZoneLetter;
    // 'M' and 'N' are used as the letters for south and north. If the letter is already in the
    // requested hemisphere it is unchanged, and the adjust pass finds nothing to move.
    if (southern && w.ZoneLetter >= 'N')
        w.ZoneLetter = 'M';
    else if (!southern && w.ZoneLetter < 'N')
        w.ZoneLetter = 'N';
    // A refused adjustment restores the letter; Recompute runs either way.
    if (!AdjustPointsToZone(ask))
        w.ZoneLetter = old;
    Recompute();
}

// Pick mode 1 targets point 1 and 2 targets point 2. The pick arrives in metres and is stored in
// the record's unit, and the mode is cleared so each arming takes one pick.
bool CLWCDefinitionLogic::PickPoint(double localXMetres, double localYMetres) {
    if (m_pickMode == 0)
        return false;
    auto &p = m_working.RefPoint[m_pickMode == 2 ? 1 : 0];
    p.LocalX = ORQ::CMeasure::ConvertTo(localXMetres, ORQ::UNIT_M, UnitOf(m_working));
    p.LocalY = ORQ::CMeasure::ConvertTo(localYMetres, ORQ::UNIT_M, UnitOf(m_working));
    m_pickMode = 0;
    Recompute();
    return true;
}

// Recompute runs while GlobalKind still has its earlier value; only afterwards is the stored kind
// marked as UTM.
void CLWCDefinitionLogic::BeginComputeFromGPS() {
    m_displayMode = 1;
    m_working.Zone = m_working.ZoneA;
    m_working.ZoneLetter = m_working.ZoneLetterA;
    Recompute();
    m_working.GlobalKind = 1;
}

// Replaces the working record with project but keeps the ellipsoid from SetConfiguration. Point 1
// becomes the local origin and point 2 sits at (right, top) in the record's unit. Both world
// points come from params and carry the given zone and letter.
void CLWCDefinitionLogic::FinishComputeFromGPS(const SLocalWorldDef &project,
                                               const STransformParams &params, int zone,
                                               char letter, double right, double top) {
    SLocalWorldDef &w = m_working;
    const int ellipsoid = w.Ellipsoid;
    w = project;
    w.Ellipsoid = ellipsoid;
    w.Zone = w.ZoneA;
    w.ZoneLetter = w.ZoneLetterA;
    w.Rotation = params.rotation * 180.0 / kPi;
    w.ShiftX = -params.shiftX;
    w.ShiftY = -params.shiftY;
    w.RefPoint[0].LocalX = 0;
    w.RefPoint[0].LocalY = 0;
    w.RefPoint[1].LocalX = right;
    w.RefPoint[1].LocalY = top;
    ORQ::Transform::CTransformMatrix2D transform(&params);
    for (int i = 0; i < 2; ++i) {
        auto &p = w.RefPoint[i];
        p.Zone = zone;
        p.ZoneLetter = letter;
        const SPoint2D world = transform.Transform(LocalMetres(w, i));
        p.EastingOrLongitude = world.x;
        p.NorthingOrLatitude = world.y;
        // When the project stores lat/long, each UTM result is converted; the conversion's result
        // is not checked.
        if (w.GlobalKind == 0) {
            SLatLong ll;
            GPS_UTMtoLLEQFix(PointUTM(p), ll, w.Ellipsoid, 1);
            p.EastingOrLongitude = ll.longitude;
            p.NorthingOrLatitude = ll.latitude;
        }
    }
    // The heading is refreshed from the new rotation so the heading field matches it.
    HeadingFromRotation();
    w.FitGrid = false;
}
