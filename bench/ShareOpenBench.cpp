// The open of a project of 1,000 and of 10,000 lines on a share, as two computers mount it (sshfs
// without the client's cache of names and attributes), over a network that holds every chunk of
// bytes 1 ms each way (a relay on the loopback): BM_ShareOpen, the document opened and the program
// idle with the grid filled, against BM_ShareBareReads, the project file and every line's header
// read one after the other with plain reads, the least an open that waits for each request in turn
// must wait. Needs a display (xvfb-run -a) and, as root with /dev/fuse, mounts the share itself.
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
    explicit SShared(int lines)
        : share(kvdtest::RealFileSystem::Kind::Sshfs, kvdtest::RealFileSystem::Clients::Two, 0,
                kDelayMs),
          lines(lines) {
        if (!share.IsMounted())
            return;
        // Written on the server's side, where the network's delay does not hold the writes.
        const std::string served =
            kvdtest::WriteGridProject(share.Served(), kvdtest::ManyLines(lines, 2));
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
    std::string path;
    std::vector<std::string> headers;
};

// The share of the size asked for; the one of another size before it is unmounted first.
SShared &Shared(int lines) {
    static std::unique_ptr<SShared> shared;
    if (!shared || shared->lines != lines) {
        shared.reset();
        shared = std::make_unique<SShared>(lines);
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

void BM_ShareOpen(benchmark::State &state) {
    SShared &s = Shared(static_cast<int>(state.range(0)));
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

// Three rounds of 1,000 lines; one of 10,000, which takes minutes read one by one.
BENCHMARK(BM_ShareBareReads)
    ->Arg(1000)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShareOpen)->Arg(1000)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShareBareReads)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShareOpen)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    InitializeInterleaved(argc, argv);
    kvdtest::gui::App();
    RunToolkitUntilIdle();
    CMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (int lines : {1000, 10000}) {
        const double bare = reporter.Get("BM_ShareBareReads", lines);
        const double open = reporter.Get("BM_ShareOpen", lines);
        if (bare > 0 && open > 0)
            std::printf("\nThe open of %d lines over the share, %d ms each way (medians, ms):\n"
                        "bare reads %.0f, open %.0f, ratio %.2f\n",
                        lines, kDelayMs, bare, open, open / bare);
    }
    return 0;
}
