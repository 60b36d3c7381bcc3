/*
 * Converts a fixed-size font record between bytes, a wxFont and a file. ToBytes and FromBytes
 * place five 32-bit integers at offsets 0 to 19, eight single bytes at 20 to 27, and a
 * NUL-terminated face name from 28. FromBytes then calls Sanitize, which clamps sizes and weight,
 * folds the three flags to 0 or 1, and trims the face name. ToWxFont and FromWxFont map heights in
 * pixels at 96 dpi to points, the high nibble of lfPitchAndFamily to a wx family, and the face
 * name through code page 1252. ReadLogFontFile and WriteLogFontFile move exactly kSize bytes
 * through ORQ::ReplaceFileContent or a stream.
 */
#include "KVD_Edit/platform/LogFont.h"

#include "orq_utils/storage/FileReplacement.h"

#include <wx/font.h>
#include <wx/strconv.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

// Least significant byte first on any host; going through uint32_t keeps the shifts of negative
// values well defined.
void PutI32(uint8_t *p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t GetI32(const uint8_t *p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
    return std::min(std::max(v, lo), hi);
}

// Windows heights are pixels at 96 dots per inch.
constexpr double kPixelsPerPoint = 96.0 / 72.0;
// Used when the height is 0 or wx reports no positive size.
constexpr double kDefaultPointSize = 9.0;

} // namespace

std::array<uint8_t, SLogFont::kSize> SLogFont::ToBytes() const {
    std::array<uint8_t, kSize> b{};
    PutI32(&b[0], lfHeight);
    PutI32(&b[4], lfWidth);
    PutI32(&b[8], lfEscapement);
    PutI32(&b[12], lfOrientation);
    PutI32(&b[16], lfWeight);
    b[20] = lfItalic;
    b[21] = lfUnderline;
    b[22] = lfStrikeOut;
    b[23] = lfCharSet;
    b[24] = lfOutPrecision;
    b[25] = lfClipPrecision;
    b[26] = lfQuality;
    b[27] = lfPitchAndFamily;
    // At most kFaceSize - 1 bytes are copied, so the zeroed array always keeps a terminating NUL;
    // copying also stops at an embedded NUL.
    size_t n = std::min(lfFaceName.size(), kFaceSize - 1);
    for (size_t i = 0; i < n && lfFaceName[i] != '\0'; ++i)
        b[28 + i] = static_cast<uint8_t>(lfFaceName[i]);
    return b;
}

bool SLogFont::FromBytes(const uint8_t *data, size_t size) {
    if (!data || size < kSize)
        return false;
    lfHeight = GetI32(data);
    lfWidth = GetI32(data + 4);
    lfEscapement = GetI32(data + 8);
    lfOrientation = GetI32(data + 12);
    lfWeight = GetI32(data + 16);
    lfItalic = data[20];
    lfUnderline = data[21];
    lfStrikeOut = data[22];
    lfCharSet = data[23];
    lfOutPrecision = data[24];
    lfClipPrecision = data[25];
    lfQuality = data[26];
    lfPitchAndFamily = data[27];
    lfFaceName.clear();
    // Stops at the first zero or after kFaceSize - 1 bytes, so a face area without a NUL still
    // yields a bounded name.
    for (size_t i = 0; i < kFaceSize - 1 && data[28 + i] != 0; ++i)
        lfFaceName += static_cast<char>(data[28 + i]);
    // Values read from a file are clamped just as those built in code.
    Sanitize();
    return true;
}

void SLogFont::Sanitize() {
    lfHeight = Clamp(lfHeight, -kMaxHeight, kMaxHeight);
    lfWidth = Clamp(lfWidth, -kMaxHeight, kMaxHeight);
    lfWeight = Clamp(lfWeight, 0, kMaxWeight);
    lfEscapement %= 3600;
    lfOrientation %= 3600;
    lfItalic = lfItalic ? 1 : 0;
    lfUnderline = lfUnderline ? 1 : 0;
    lfStrikeOut = lfStrikeOut ? 1 : 0;
    // Cuts the name at an embedded NUL, so the string matches what ToBytes would write.
    size_t zero = lfFaceName.find('\0');
    if (zero != std::string::npos)
        lfFaceName.erase(zero);
    if (lfFaceName.size() > kFaceSize - 1)
        lfFaceName.erase(kFaceSize - 1);
}

SLogFont SLogFont::Fixed() {
    SLogFont f;
    // Traced through ToWxFont, 11 / (96 / 72) gives 8.25 points.
    f.lfHeight = -11;
    f.lfWeight = 400;
    f.lfOutPrecision = 3;  // stroke precision
    f.lfClipPrecision = 2; // stroke precision
    f.lfQuality = 1;
    f.lfPitchAndFamily = 0x22; // variable pitch, Swiss family
    f.lfFaceName = "Arial";
    return f;
}

wxFont SLogFont::ToWxFont() const {
    SLogFont r = *this;
    r.Sanitize();
    // Example: lfHeight -12 gives 12 / 1.333 = 9 points; 0 gives the default 9.
    double points = r.lfHeight == 0 ? kDefaultPointSize : std::abs(r.lfHeight) / kPixelsPerPoint;
    wxFontFamily family = wxFONTFAMILY_DEFAULT;
    // The high nibble selects the family: 0x22 >> 4 = 2 gives Swiss; 0 and values above 5 give the
    // default.
    switch (r.lfPitchAndFamily >> 4) {
    case 1:
        family = wxFONTFAMILY_ROMAN;
        break;
    case 2:
        family = wxFONTFAMILY_SWISS;
        break;
    case 3:
        family = wxFONTFAMILY_MODERN;
        break;
    case 4:
        family = wxFONTFAMILY_SCRIPT;
        break;
    case 5:
        family = wxFONTFAMILY_DECORATIVE;
        break;
    default:
        break;
    }
    wxFontInfo info(points);
    info.Family(family)
        .Weight(r.lfWeight == 0 ? wxFONTWEIGHT_NORMAL : static_cast<int>(r.lfWeight))
        .Italic(r.lfItalic != 0)
        .Underlined(r.lfUnderline != 0)
        .Strikethrough(r.lfStrikeOut != 0);
    if (!r.lfFaceName.empty())
        info.FaceName(wxString(r.lfFaceName.c_str(), wxCSConv(wxFONTENCODING_CP1252)));
    return wxFont(info);
}

bool SLogFont::FromWxFont(const wxFont &font, SLogFont &out) {
    if (!font.IsOk())
        return false;
    SLogFont r;
    double points = font.GetFractionalPointSize();
    if (points <= 0)
        points = kDefaultPointSize;
    // Negative, as in Fixed: 9 points gives lround(12.0) = 12, so -12; 10 points gives 13.33, so
    // -13.
    r.lfHeight = -static_cast<int32_t>(std::lround(points * kPixelsPerPoint));
    r.lfWeight = font.GetNumericWeight();
    r.lfItalic = font.GetStyle() != wxFONTSTYLE_NORMAL ? 1 : 0;
    r.lfUnderline = font.GetUnderlined() ? 1 : 0;
    r.lfStrikeOut = font.GetStrikethrough() ? 1 : 0;
    // Families not listed leave lfPitchAndFamily 0, which ToWxFont reads back as the default
    // family.
    switch (font.GetFamily()) {
    case wxFONTFAMILY_ROMAN:
        r.lfPitchAndFamily = 0x10;
        break;
    case wxFONTFAMILY_SWISS:
        r.lfPitchAndFamily = 0x20;
        break;
    case wxFONTFAMILY_MODERN:
    case wxFONTFAMILY_TELETYPE:
        r.lfPitchAndFamily = 0x30;
        break;
    case wxFONTFAMILY_SCRIPT:
        r.lfPitchAndFamily = 0x40;
        break;
    case wxFONTFAMILY_DECORATIVE:
        r.lfPitchAndFamily = 0x50;
        break;
    default:
        break;
    }
    const wxString faceName = font.GetFaceName();
    const wxCSConv cp1252(wxFONTENCODING_CP1252);
    const wxCharBuffer face = faceName.mb_str(cp1252);
    // A face name that cannot be converted gives no data, and the name stays empty.
    if (face.data())
        r.lfFaceName.assign(face.data(), face.length());
    r.Sanitize();
    out = r;
    return true;
}

bool SLogFont::operator==(const SLogFont &o) const {
    // Compares the serialized images, so only fields that survive ToBytes count, including the
    // face name up to its NUL and length cap.
    return ToBytes() == o.ToBytes();
}

bool ReadLogFontFile(const std::string &path, SLogFont &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::array<uint8_t, SLogFont::kSize> b{};
    in.read(reinterpret_cast<char *>(b.data()), static_cast<std::streamsize>(b.size()));
    // A file shorter than kSize fails; bytes beyond kSize are ignored.
    if (in.gcount() != static_cast<std::streamsize>(b.size()))
        return false;
    return out.FromBytes(b.data(), b.size());
}

bool WriteLogFontFile(const std::string &path, const SLogFont &font,
                      const ORQ::SWriteFaults &writeFaults) {
    const auto b = font.ToBytes();
    return ORQ::ReplaceFileContent(
        path, std::string(reinterpret_cast<const char *>(b.data()), b.size()), true, writeFaults);
}
