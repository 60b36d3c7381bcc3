/*
 * Writes grid projects from layouts: each GridLineLayout becomes a Line node, grouped under a
 * LineSet node per set name, with its data file entry, fiducial comments and optional GPS and CTP
 * entries, and the same loop writes the line's radar trace, header, GPS and topography files
 * beside the project. GpsFileText and TopoFileText give the text of those side files, and
 * ManyLines builds layouts of many alternating X and Y lines. AddCreatedByRecord edits a project
 * file already written. WriteGpsAlongLines replaces the lines' GPS files with fixes placed along
 * each line.
 */
#include "tests/support/GridProject.h"

#include "KVD_Edit/demo/GpsFixText.h"
#include "tests/support/RadarLineGenerator.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace kvdtest {

// Fix i lies at trace 1 + i * spacing, at position (trace - 1) * 0.5. For example, spacing 2 and i
// 1 give trace 3, position 1.000, time seconds 01 and minutes 4339.1001. i % 60 keeps the seconds
// at two digits.
std::string GpsFileText(int fixes, int spacing) {
    std::string text;
    char buf[160];
    for (int i = 0; i < fixes; ++i) {
        const int trace = 1 + i * spacing;
        std::snprintf(buf, sizeof buf,
                      "Trace #%d at position %.3f\r\n$GPGGA,1200%02d.00,4339.%04d,N,07923.0000,W,"
                      "1,08,0.9,76.0,M,-34.0,M,,*47\r\n",
                      trace, (trace - 1) * 0.5, i % 60, 1000 + i);
        text += buf;
    }
    return text;
}

// Each row is "trace,elevation" with two decimals, so trace 5 gives "5,100.50".
std::string TopoFileText(int traces) {
    std::string text;
    char buf[64];
    for (int t = 1; t <= traces; ++t) {
        std::snprintf(buf, sizeof buf, "%d,%.2f\r\n", t, 100 + t / 10.0);
        text += buf;
    }
    return text;
}

// The record goes right after the opening Data tag, so only a file whose tag has exactly this text
// and version gets it; any other file is written back unchanged.
void AddCreatedByRecord(const std::string &path) {
    std::string text = ReadFile(path);
    const std::string data = "<Data version=\"1.2.0\">";
    const size_t at = text.find(data);
    if (at != std::string::npos)
        text.insert(at + data.size(), "<CreatedBy name=\"GPR Acquire\" version=\"2.0\" DIP=\"X\" "
                                      "date=\"2020-01-02\" time=\"10:11:12\"/>");
    // A new file, not the old one written again: fusefat loses bytes of a file cut short and
    // written anew (a FAT stick's project).
    std::remove(path.c_str());
    WriteFile(path, text);
}

std::string WriteGridProject(const std::string &folder, const GridProjectLayout &layout) {
    XmlNode data = DataNode("1.2.0");
    SettingsSpec settings;
    settings.step = layout.settingsStep;
    settings.stepUnits = layout.settingsUnit;
    AddSettings(data, settings);

    // Maps each set name to its LineSet node, so later lines with the same set go into the same
    // node. An empty set puts the line directly under Data.
    std::map<std::string, XmlNode *> sets;
    for (const GridLineLayout &l : layout.lines) {
        XmlNode *parent = &data;
        if (!l.set.empty()) {
            auto it = sets.find(l.set);
            if (it == sets.end()) {
                XmlNode &set = data.Add("LineSet");
                set.Attr("name", l.set);
                it = sets.emplace(l.set, &set).first;
            }
            parent = it->second;
        }
        XmlNode &line = parent->Add("Line");
        line.Attr("name", l.name);
        const std::string file = l.file.empty() ? l.name : l.file;
        std::vector<Position> positions = l.positions;
        // The recorded positions get evenly spread normalized file positions, whatever pos they
        // held: three positions get 0, 0.5 and 1, and a single one gets 0.
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i].pos = positions.size() > 1 ? double(i) / (positions.size() - 1) : 0.0;
        XmlNode &df = AddDataFile(line, file, ".dt1", 1, positions);
        if (!l.fidComment.empty())
            df.Add("FIDComment")
                .Attr("units", "m")
                .Attr("ododist", 1.0)
                .Attr("fileflag", "Y")
                .Text(l.fidComment);
        for (int k = 1; k <= l.fiducials; ++k)
            df.Add("FIDComment")
                .Attr("units", "m")
                .Attr("ododist", 2.5 * k)
                .Attr("fileflag", "Y")
                .Text("FID" + std::to_string(k));
        if (!l.secondFile.empty())
            AddDataFile(line, l.secondFile, ".dt1", 2, positions);
        if (l.ctpEntry) {
            XmlNode &topo = line.Add("DataFile");
            topo.Attr("name", file).Attr("ext", "CTP").Attr("seq", "1");
            topo.Add("FileType").Attr("UID", "TOPO@@");
        }
        if (l.gpsEntry) {
            XmlNode &gps = line.Add("DataFile");
            gps.Attr("name", file).Attr("ext", "GPS").Attr("seq", "1");
            gps.Add("FileType").Attr("UID", "GPS@@@");
            gps.Add("Odometer")
                .Attr("start", 0.0)
                .Attr("end", 10.0)
                .Attr("step", 0.5)
                .Attr("units", "m");
        }

        const std::string base =
            folder + "/" + (l.fileNameOnDisk.empty() ? file : l.fileNameOnDisk);
        SRadarLine radar;
        radar.start = l.start;
        // The step's sign follows the direction of the header. Start 10, final 0 and step 0.5 give
        // step -0.5, and so a reversed line.
        radar.step = l.final >= l.start ? std::fabs(l.step) : -std::fabs(l.step);
        // Start 0, final 10 and step 0.5 give 10 / 0.5 + 1 = 21 traces. A step of 0 also gives 21.
        radar.traces =
            l.step != 0
                ? static_cast<int>(std::lround(std::fabs(l.final - l.start) / std::fabs(l.step))) +
                      1
                : 21;
        radar.samples = 16;
        radar.synthetic = false;
        radar.unit = l.unit;
        radar.gpsType = l.gpsType;
        // The fiducials are marked in the traces too, where the open reads them from.
        for (int k = 1; k <= l.fiducials && l.step != 0; ++k)
            radar.fiducials.push_back(
                {static_cast<int>(std::lround((2.5 * k - l.start) / std::fabs(l.step))),
                 "FID" + std::to_string(k)});
        if (l.writeDt1)
            WriteRadarTraceFile(base + ".dt1", radar);
        if (!l.secondFile.empty()) {
            WriteRadarTraceFile(folder + "/" + l.secondFile + ".dt1", radar);
            WriteFile(folder + "/" + l.secondFile + ".hd", RadarHeaderText(radar));
        }
        if (l.badHd) {
            // Only the first 12 bytes of the literal are written, including its embedded zero
            // byte.
            WriteFile(base + ".hd", std::string("\x00\x01\x02\xff\xfe binary", 12));
        } else if (l.writeHd) {
            std::string text = RadarHeaderText(radar);
            if (l.step == 0) {
                // A header whose step is 0: the final position stays as given.
                size_t at = text.find("STEP SIZE USED");
                size_t end = text.find('\n', at);
                // Replaces the whole STEP SIZE USED line up to its newline and keeps the "\r"
                // before it, so the header keeps its CRLF line ends.
                text.replace(at, end - at, "STEP SIZE USED     = 0\r");
            }
            WriteFile(base + ".hd", text);
        }
        // A line that lists a GPS entry also gets the file, so the entry never names a missing
        // file. The same holds for CTP below, with one row per radar trace.
        if (l.gpsBeside || l.gpsEntry)
            WriteFile(base + ".GPS", GpsFileText(l.gpsFixes, l.gpsSpacing));
        if (l.ctpBeside || l.ctpEntry)
            WriteFile(base + ".CTP", TopoFileText(radar.traces));
    }
    const std::string path = folder + "/project.kvd";
    WriteFile(path, ProjectText(data));
    return path;
}

GridProjectLayout ManyLines(int count, int fiducials) {
    GridProjectLayout layout;
    for (int i = 0; i < count; ++i) {
        GridLineLayout l;
        l.fiducials = fiducials;
        char name[32];
        std::snprintf(name, sizeof name, "LINE%04d", i);
        l.name = name;
        const double across = 0.5 * i;
        // Even lines run along x from 0 to 10 at y = 0.5 * i, and odd lines run along y at x = 0.5
        // * i. For example, i 3 gives LINE0003 from (1.5, 0) to (1.5, 10).
        if (i % 2 == 0)
            l.positions = {{0, across, 0, "m"}, {10, across, 1, "m"}};
        else
            l.positions = {{across, 0, 0, "m"}, {across, 10, 1, "m"}};
        layout.lines.push_back(l);
    }
    return layout;
}

void WriteGpsAlongLines(const std::string &folder, const GridProjectLayout &layout) {
    const kvdgen::SGridPlacement placement;
    for (const GridLineLayout &line : layout.lines) {
        const Position &from = line.positions.front(), &to = line.positions.back();
        // Traces come from the layout's header values: start 0, final 10 and step 0.5 give 21
        // traces, one fix per trace.
        const int traces = static_cast<int>(std::lround((line.final - line.start) / line.step)) + 1;
        std::vector<kvdgen::SGpsFix> fixes;
        for (int t = 1; t <= traces; ++t) {
            kvdgen::SGpsFix fix;
            fix.trace = t;
            fix.position = (t - 1) * line.step;
            // f runs from 0 at the first trace to 1 at the last, so with 21 traces, trace 11 is
            // placed halfway between the first and last positions.
            const double f = double(t - 1) / (traces - 1);
            kvdgen::PlacementLatLong(placement, from.x + f * (to.x - from.x),
                                     from.y + f * (to.y - from.y), fix.latitude, fix.longitude);
            fixes.push_back(fix);
        }
        WriteFile(folder + "/" + line.name + ".GPS", kvdgen::GpsFileText(fixes));
    }
}

} // namespace kvdtest
