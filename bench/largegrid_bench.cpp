// The text-box grid of the large map windows: a full repaint of 1024 cells (32 x 32, as the
// framed generation's window has them) drawn offscreen into an image. Goal: at most 16 ms, one
// frame. And opening the framed generation's window (its load builds four such grids, 256 axis
// labels and the LED column). Goal: at most 300 ms.
//
//   QT_QPA_PLATFORM=offscreen bench_largegrid
#include "legacy/frmMaps_LargeV4.h"
#include "platform/textboxgrid.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

void fillGrid(TextBoxGrid& grid) {
    for (int i = 0; i < 1024; ++i) {
        TextBoxCell cell;
        cell.rect = QRectF(100 + 1.1 * 645 * (i % 32 + 1), 200 + 1.1 * 285 * (i / 32 + 1), 645, 285);
        cell.text = QString::number(0.001 * (i * 37 % 65000), 'f', 3);
        cell.foreColor = i % 7 == 0 ? QColor(0, 0, 255) : QColor(0, 0, 0);
        cell.backColor = i % 11 == 0 ? QColor(0, 255, 0) : QColor(255, 255, 255);
        cell.toolTip = QString::number(i);
        grid.addCell(cell);
    }
}

void BM_FullRepaint1024Cells(benchmark::State& state) {
    QWidget parent;
    auto* grid = new TextBoxGrid(&parent);
    grid->setCellFont(QFont(QStringLiteral("Serif"), 8));
    fillGrid(*grid);
    QImage image(grid->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        grid->render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_FullRepaint1024Cells)->Unit(benchmark::kMillisecond);

void BM_OpenLargeV4Window(benchmark::State& state) {
    for (auto _ : state) {
        frmMaps_LargeV4 window;
        window.Form_Load(15500);
        benchmark::DoNotOptimize(window.txtFuel);
    }
}
BENCHMARK(BM_OpenLargeV4Window)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
