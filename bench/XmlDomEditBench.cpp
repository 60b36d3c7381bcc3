// Edits of a project in one session. The write-back of an edit to every line replaces each
// line's fiducial comments (the old elements removed, new ones appended), and a person makes
// many such edits to the same open document. BM_EditPass/<lines> times the tenth pass over
// every line of a document that took nine passes before, against BM_EditPassLibxml, the same
// removals and appends on the libxml2 tree directly (each removed node freed at once). A pass
// costs in proportion to the lines it edits, not to the removals made before it: the ratio stays
// the same at 1,000 and 10,000 lines.

#include "KVD3/XmlDom.h"
#include "MedianReporter.h"

#include <benchmark/benchmark.h>
#include <libxml/tree.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kComments = 3;
constexpr int kPassesBefore = 9;

std::unique_ptr<CXmlDom> Document(int lines) {
    auto dom = std::make_unique<CXmlDom>();
    dom->InitializeNewXmlFile(nullptr, "Data");
    for (int i = 0; i < lines; ++i) {
        dom->AppendChildNode("Line");
        for (int c = 0; c < kComments; ++c) {
            dom->AppendChildNode("FIDComment");
            dom->SetNodeText("FID");
            dom->MoveToParentNode(nullptr);
        }
        dom->MoveToParentNode(nullptr);
    }
    return dom;
}

// Every line's comments removed and written again, as the write-back does.
void EditPass(CXmlDom &dom) {
    dom.MoveToRootNode();
    if (!dom.MoveToFirstChildNode("Line"))
        return;
    do {
        while (dom.MoveToFirstChildNode("FIDComment"))
            dom.RemoveCurrentNode(); // the line is current again
        for (int c = 0; c < kComments; ++c) {
            dom.AppendChildNode("FIDComment");
            dom.SetNodeText("FID");
            dom.MoveToParentNode(nullptr);
        }
    } while (dom.MoveToNextSiblingNode("Line"));
}

void BM_EditPass(benchmark::State &state) {
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CXmlDom> dom = Document(lines);
        for (int i = 0; i < kPassesBefore; ++i)
            EditPass(*dom);
        state.ResumeTiming();
        EditPass(*dom);
        state.PauseTiming();
        dom.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

xmlNodePtr LibxmlDocument(xmlDocPtr doc, int lines) {
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, BAD_CAST "Data", nullptr);
    xmlDocSetRootElement(doc, root);
    for (int i = 0; i < lines; ++i) {
        xmlNodePtr line = xmlNewChild(root, nullptr, BAD_CAST "Line", nullptr);
        for (int c = 0; c < kComments; ++c)
            xmlNewChild(line, nullptr, BAD_CAST "FIDComment", BAD_CAST "FID");
    }
    return root;
}

void LibxmlEditPass(xmlNodePtr root) {
    for (xmlNodePtr line = root->children; line; line = line->next) {
        while (xmlNodePtr comment = line->children) {
            xmlUnlinkNode(comment);
            xmlFreeNode(comment);
        }
        for (int c = 0; c < kComments; ++c)
            xmlNewChild(line, nullptr, BAD_CAST "FIDComment", BAD_CAST "FID");
    }
}

void BM_EditPassLibxml(benchmark::State &state) {
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
        xmlNodePtr root = LibxmlDocument(doc, lines);
        for (int i = 0; i < kPassesBefore; ++i)
            LibxmlEditPass(root);
        state.ResumeTiming();
        LibxmlEditPass(root);
        state.PauseTiming();
        xmlFreeDoc(doc);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

void Sizes(benchmark::internal::Benchmark *b) {
    b->Arg(1000)->Arg(10000)->Repetitions(5)->Iterations(3)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_EditPass)->Apply(Sizes);
BENCHMARK(BM_EditPassLibxml)->Apply(Sizes);

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    CMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nThe tenth edit pass against libxml2's own (medians, ms):\n");
    std::printf("%8s %10s %12s %8s\n", "lines", "libxml2", "edit pass", "ratio");
    reporter.PrintRatios("BM_EditPass", "BM_EditPassLibxml");
    return 0;
}
