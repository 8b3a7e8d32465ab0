#include "eepromupload.h"

#include "basic/numbers.h"
#include "data/eepromfile.h"
#include "data/filedialogs.h"
#include "data/globals.h"
#include "host.h"
#include "params.h"
#include "platform/errors.h"
#include "platform/pacer.h"
#include "platform/programfolder.h"
#include "sequence.h"

namespace {
constexpr int pumpEveryLines = 50;
} // namespace

int16_t uploadEEPROMFile() {
    if (SequenceRun::running()) {
        setHostCaption(sequenceBusyText);
        return 0;
    }
    // The file is asked for before the run takes the line: a transfer never waits on the user.
    openFileName = openFileDialog(programFolder(), QStringLiteral("All Files|*.*"), QStringLiteral("*.*"));
    if (openFileName.isEmpty()) return 0;
    // Another transfer may have started while the dialog was open.
    SequenceRun run(SequenceRun::Kind::writes);
    if (!run) {
        setHostCaption(sequenceBusyText);
        return 0;
    }

    const EEPROMFileRead file = readEEPROMFile(openFileName);
    if (!file.ok) {
        setHostCaption(QStringLiteral("EEPROM upload stopped: ") + file.error);
        return 0;
    }
    if (!hostPortOpen()) {
        setHostCaption(notConnectedText);
        return 0;
    }
    int sent = 0;
    for (const EEPROMFileLine& line : file.lines) {
        // The line gone part-way (lost, or Disconnect pressed): the rest of the image is not
        // sent, and the caption says where it stopped instead of showing progress no more.
        if (transferStopped()) {
            setHostCaption(QStringLiteral("EEPROM upload stopped at line %1: ").arg(line.lineNumber) +
                           transferStoppedText());
            return 0;
        }
        switch (line.action) {
        case EEPROMLineAction::Skip:
            continue;
        case EEPROMLineAction::End:
            return 0;
        case EEPROMLineAction::Bad:
            setHostCaption(line.stoppedCaption());
            return 0;
        case EEPROMLineAction::Send:
            break;
        }
        setHostCaption(line.sendingCaption());
        try {
            writeParam(line.offset, Value(line.value), parWord, 0, 0);
        } catch (const std::exception& e) {
            // The value field as the user reads it in the file, and what keeps it from a word.
            QString why = errorDescription(e);
            if (errorNumber(e) == errTypeMismatch)
                why = QStringLiteral("the value \"%1\" is not a number").arg(line.value);
            else if (errorNumber(e) == errOverflow)
                why = QStringLiteral("the value \"%1\" is outside -32768 to 65535").arg(line.value);
            setHostCaption(QStringLiteral("EEPROM upload stopped at line %1: ").arg(line.lineNumber) + why);
            return 0;
        }
        sleepMs(5);
        if (line.endsUpload) return 0;
        // A long image takes many seconds: let the caption show its progress and the receiver
        // drain the acknowledgements now and then.
        if (++sent % pumpEveryLines == 0) doEvents();
    }
    return 0;
}
