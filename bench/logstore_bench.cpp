// Opening a data log in the viewer: the load of a generated log as the logger writes it (28
// columns of ten characters) and the first plot of rows 0 to 10000 with the viewer's default
// traces on a viewer-sized surface. Goal: at most 1 s, and a resident growth of at most four
// times the file's size. Both are reported as counters:
//   seconds          load plus first plot, mean of the iterations
//   load_seconds     the load alone
//   growth_x_file    resident memory after the load and the plot over before, in file sizes
//   file_mb          the file's size
//
//   bench_logstore --benchmark_repetitions=3
#include "support/datalog_rows.h"
#include "tools/cTrendline_New.h"
#include "tools/clsTXTdata.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>
#include <map>
#include <unistd.h>

namespace {

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// The log of `rows` rows, written once per run.
QString logFile(int rows) {
    static std::map<int, QString> files;
    auto [it, added] = files.emplace(rows, folder().filePath(QStringLiteral("log%1.txt").arg(rows)));
    if (added) {
        QFile f(it->second);
        if (f.open(QIODevice::WriteOnly)) f.write(writerLog(rows, 16));
    }
    return it->second;
}

double residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

void BM_LoadAndFirstPlot(benchmark::State& state) {
    const QString path = logFile(int(state.range(0)));
    const double fileBytes = double(QFileInfo(path).size());
    // The viewer's picture box at its design size, in twips.
    PictureBox box;
    box.resize(660, 420);
    // The viewer has drawn into its box before a log is opened: its painter and fonts exist.
    cTrendline_New empty;
    empty.PicBox = &box;
    empty.DrawSQLTrend(nullptr, {0, 0, 0, 0, 0}, false);
    double seconds = 0, loadSeconds = 0, growth = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const double before = residentBytes();
        const auto start = std::chrono::steady_clock::now();
        clsTXTdata store;
        store.LoadFromFile(path);
        loadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cTrendline_New plot;
        plot.PicBox = &box;
        plot.maxY = 800;
        plot.minY = 0;
        plot.Resolution = 10;
        plot.m_Xfrom = 0;
        plot.m_Xto = std::min(10000, store.ItemCount());
        plot.ToRight = true;
        plot.maxX = plot.m_Xto - plot.m_Xfrom;
        plot.DrawSQLTrend(&store, {1, 5, 6, 7, 8}, false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        growth = std::max(growth, (residentBytes() - before) / fileBytes);
        benchmark::DoNotOptimize(store.ItemCount());
    }
    state.counters["seconds"] = seconds / double(state.iterations());
    state.counters["load_seconds"] = loadSeconds / double(state.iterations());
    state.counters["growth_x_file"] = growth;
    state.counters["file_mb"] = fileBytes / 1e6;
}
BENCHMARK(BM_LoadAndFirstPlot)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
