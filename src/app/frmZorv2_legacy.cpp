// The main window's side of the older generation's single-byte protocol: its members of that
// protocol forward to the older protocol's handlers, which reach the window's controls through
// the LegacyMainWindow services below.
#include "frmZorv2.h"

#include "app/ZorvGauge.h"
#include "legacy/legacyprotocol.h"
#include "maps/clsInjAnalyser.h"
#include "tools/frmIGNDebug.h"

#include <QComboBox>
#include <QLabel>

void frmZorv2::DoCommand(uint8_t command, std::span<const uint8_t> data) {
    legacy_->DoCommand(command, data);
}
void frmZorv2::updateData_palottele(std::span<const uint8_t> Data) {
    legacy_->updateData_palottele(Data);
}
bool frmZorv2::Palottele(int Buffer) {
    return legacy_->Palottele(Buffer);
}
void frmZorv2::legacyUpdateData(std::span<const uint8_t> Data) {
    legacy_->legacyUpdateData(Data);
}
void frmZorv2::showLargeMaps() {
    legacy_->showLargeMaps();
}
void frmZorv2::legacyEepromBackup() {
    legacy_->legacyEepromBackup();
}

namespace {
// An index outside the list gives nullptr instead of an error, so users of the three lookups below
// have to test the result. The test i >= 0 must come first: -1 cast to size_t would become a huge
// index.
template <class T> T* element(const std::vector<T*>& controls, int i) {
    return i >= 0 && i < int(controls.size()) ? controls[size_t(i)] : nullptr;
}
} // namespace

QLabel* frmZorv2::valueLabel(int i) {
    return element(lblValue, i);
}
QLabel* frmZorv2::muxLabel(int k) {
    return element(lblValueMux, k);
}
ImageBox* frmZorv2::statusLed(int i) {
    return element(imgLed, i);
}
// Text that is not a whole number gives 0, because toInt() reports failure that way.
int frmZorv2::refreshListMs() {
    return ComboRefresh->currentText().toInt();
}
std::vector<QPushButton*> frmZorv2::backupLockedButtons() {
    return {btnKartat, btnAsetukset, btnBackup, btnUploadEEPROM};
}
// findChild searches nested children too, and yields nullptr when no label bears that name.
QLabel* frmZorv2::ignDebugLabel(const QString& name) {
    return frmIGNDebug::load().findChild<QLabel*>(name);
}
void frmZorv2::setThrottleGauge(int32_t value) {
    ZorvGauge3->setValue(value);
}
// Plot 2 is drawn from trendBuffer2 even when trendPlot2Table() would pick the scope traces.
void frmZorv2::redrawTrends(bool both) {
    trendPlot1->DrawTrend(trendBuffer1, false);
    if (both) trendPlot2->DrawTrend(trendBuffer2, false);
}
// Reading the flag also clears it, so one tick of TimerTrendRefresh_Timer() yields one redraw.
// updateData_new() clears the same flag in slow mode, and whichever runs first takes it.
bool frmZorv2::takeTrendRedrawFlag() {
    const bool due = trendRedrawDue;
    trendRedrawDue = false;
    return due;
}
void frmZorv2::addLambdaSample(float lambda, float cell, float rpm, float load) {
    injAnalyser().addValues(lambda, cell, rpm, load);
}
