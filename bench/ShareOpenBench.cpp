// The open of a project of 1,000 and of 10,000 lines on a share, as two computers mount it (sshfs
// without the client's cache of names and attributes), over a network that holds every chunk of
// bytes 1 ms each way (a relay on the loopback): BM_ShareOpen, the document opened and the
// program idle with the grid filled, against BM_ShareBareReads, the project file and every
// line's header read one after the other with plain reads, the least an open that waits for each
// request in turn must wait. BM_ShareOpenGps opens the same lines each with a GPS file the
// project attaches, as a survey's are. Needs a display (xvfb-run -a) and, as root with /dev/fuse,
// mounts the share itself. The first round of each is the open of a share the client has not
// looked at yet, as a surveyor's first open is; later rounds find its names known for a while.
//
// Built from a program that reads one line at a time, the same benchmark times such an open, to
// run side by side with this one.

#include "BenchStart.h"
#include "KVD_Edit/app/document/KVDVDoc.h"
#include "KVD_Edit/app/grid/ChildFrame.h"
#include "KVD_Edit/app/grid/KVDGridView.h"
#include "KVD_Edit/app/shell/KVDVApp.h"
#include "MedianReporter.h"
#include "PlainRead.h"
#include "tests/support/GridProject.h"
#include "tests/support/RealFileSystem.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/GuiHarness.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/docview.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kDelayMs = 1;

// The share and the project on it, made once.
struct SShared {
    SShared(int lines, bool gps)
        : share(kvdtest::RealFileSystem::Kind::Sshfs, kvdtest::RealFileSystem::Clients::Two, 0,
                kDelayMs),
          lines(lines), gps(gps) {
        if (!share.IsMounted())
            return;
        kvdtest::GridProjectLayout layout = kvdtest::ManyLines(lines, 2);
        for (kvdtest::GridLineLayout &line : layout.lines)
            line.gpsBeside = line.gpsEntry = gps;
        // Written on the server's side, where the network's delay does not hold the writes.
        const std::string served = kvdtest::WriteGridProject(share.Served(), layout);
        // The GPS entries with their counts, as the editor writes the entry of a GPS file it
        // attaches (an entry without them takes them from its line's header at each open
        // until the project is saved).
        std::string text = kvdtest::ReadFile(served);
        const std::string type = "<FileType UID=\"GPS@@@\"/>";
        const std::string counts =
            "<DataSampleCnt dim0=\"2\" dim1=\"16\" dim2=\"21\" dim3=\"NA\"/>";
        for (size_t at = text.find(type); at != std::string::npos;
             at = text.find(type, at + type.size() + counts.size()))
            text.insert(at + type.size(), counts);
        kvdtest::WriteFile(served, text);
        path = share.Path() + served.substr(share.Served().size());
        for (int i = 0; i < lines; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/LINE%04d.hd", i);
            headers.push_back(share.Path() + name);
        }
        // Copied there a while ago: the folder's time lies beyond the step of the share's clock.
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    kvdtest::RealFileSystem share;
    int lines;
    bool gps;
    std::string path;
    std::vector<std::string> headers;
};

// The share of the project asked for; the one of another before it is unmounted first.
SShared &Shared(int lines, bool gps = false) {
    static std::unique_ptr<SShared> shared;
    if (!shared || shared->lines != lines || shared->gps != gps) {
        shared.reset();
        shared = std::make_unique<SShared>(lines, gps);
    }
    return *shared;
}

void BM_ShareBareReads(benchmark::State &state) {
    SShared &s = Shared(static_cast<int>(state.range(0)));
    if (!s.share.IsMounted()) {
        state.SkipWithError(s.share.Reason().c_str());
        return;
    }
    for (auto _ : state) {
        size_t bytes = kvdbench::ReadWhole(s.path).size();
        for (const std::string &hd : s.headers)
            bytes += kvdbench::ReadWhole(hd).size();
        benchmark::DoNotOptimize(bytes);
    }
}

void ShareOpen(benchmark::State &state, bool gps) {
    SShared &s = Shared(static_cast<int>(state.range(0)), gps);
    if (!s.share.IsMounted()) {
        state.SkipWithError(s.share.Reason().c_str());
        return;
    }
    CKVDVApp &app = kvdtest::gui::App();
    for (auto _ : state) {
        wxDocument *opened = app.GetDocManager()->CreateDocument(s.path, wxDOC_SILENT);
        auto *doc = opened ? dynamic_cast<CKVDVDoc *>(opened) : nullptr;
        RunToolkitUntilIdle();
        auto *frame = doc ? dynamic_cast<CChildFrame *>(doc->GetFrame()) : nullptr;
        const bool whole =
            frame && frame->GetGridView() && frame->GetGridView()->GetNumRows() == s.lines;
        state.PauseTiming();
        if (doc) {
            doc->Modify(false);
            doc->Close();
            doc->DeleteAllViews();
            RunToolkitUntilIdle();
        }
        state.ResumeTiming();
        if (!whole) {
            state.SkipWithError("the project did not open with every line in the grid");
            break;
        }
    }
}

void BM_ShareOpen(benchmark::State &state) {
    ShareOpen(state, false);
}
void BM_ShareOpenGps(benchmark::State &state) {
    ShareOpen(state, true);
}

// Three rounds of 1,000 lines; one of 10,000, which takes minutes read one by one.
void Rounds(benchmark::internal::Benchmark *b) {
    b->Iterations(1)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ShareBareReads)->Apply(Rounds)->Arg(1000)->Repetitions(3);
BENCHMARK(BM_ShareOpen)->Apply(Rounds)->Arg(1000)->Repetitions(3);
BENCHMARK(BM_ShareOpenGps)->Apply(Rounds)->Arg(1000)->Repetitions(3);
BENCHMARK(BM_ShareBareReads)->Apply(Rounds)->Arg(10000);
BENCHMARK(BM_ShareOpen)->Apply(Rounds)->Arg(10000);
BENCHMARK(BM_ShareOpenGps)->Apply(Rounds)->Arg(10000);

} // namespace

int main(int argc, char **argv) {
    kvdtest::gui::App();
    RunToolkitUntilIdle();
    CMedianReporter reporter;
    RunInterleaved(argc, argv, reporter);
    for (int lines : {1000, 10000}) {
        const double bare = reporter.Get("BM_ShareBareReads", lines);
        const double open = reporter.Get("BM_ShareOpen", lines);
        const double gps = reporter.Get("BM_ShareOpenGps", lines);
        if (bare > 0 && open > 0)
            std::printf("\nThe open of %d lines over the share, %d ms each way (medians, ms):\n"
                        "bare reads %.0f, open %.0f (with GPS files %.0f), ratio %.2f\n",
                        lines, kDelayMs, bare, open, gps, open / bare);
    }
    return 0;
}
