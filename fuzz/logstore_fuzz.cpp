// Feeds arbitrary bytes as a data log: the load, a read of every cell of the loaded rows, a
// replay pass and one drawing of the rows, as the viewer would after opening the file.
#include "fuzz_file_support.h"
#include "tools/cTrendline_New.h"
#include "tools/clsTXTdata.h"

#include <QApplication>

namespace {
PictureBox* box = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    fuzzfile::initializeFiles();
    box = new PictureBox;
    box->resize(120, 80);
    // The fonts load once, at the first text drawn: before the inputs, so no input seems to leak.
    cTrendline_New warm;
    warm.PicBox = box;
    warm.DrawSQLTrend(nullptr, {0, 0, 0, 0, 0}, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    clsTXTdata store;
    store.LoadFromFile(fuzzfile::writeInput(data, size));
    const int32_t rows = store.ItemCount();
    for (int32_t r = 0; r <= std::min(rows + 1, clsTXTdata::lastRow); ++r)
        for (int32_t c = 0; c <= clsTXTdata::lastColumn; ++c)
            (void)store.TData(c, r);
    for (int32_t r = 0; r < rows && store.getNextSimDataPacket(); ++r)
        (void)store.getSimSpeed();

    cTrendline_New plot;
    plot.PicBox = box;
    plot.AutoScale = size % 2 == 0;
    plot.m_Xfrom = 0;
    plot.m_Xto = rows;
    plot.maxX = rows;
    plot.ToRight = true;
    try {
        plot.DrawSQLTrend(&store, {1, 5, 2, 24, 3}, false);
    } catch (const std::exception&) {
        // A cell that is no number ends the drawing; the viewer drops it.
    }
    return 0;
}
