#include "program_state.h"

#include "data/globals.h"
#include "link/host.h"
#include "link/params.h"
#include "link/receiver.h"
#include "link/scope.h"
#include "platform/clock.h"
#include "platform/comports.h"
#include "platform/locale.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/registry.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The registry starts empty. Only ever inside the private configuration folder the test programs
// run with: the user's own store is never touched.
void removeRegistryFile() {
    RegistryStore::setRegistryFile({});
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")) {
        ADD_FAILURE() << "XDG_CONFIG_HOME is not set: the registry file is left alone";
        return;
    }
    QFile::remove(RegistryStore::filePath());
}

void resetProgramState() {
    setPacer(nullptr);
    Prompts::setResponder(nullptr);
    Prompts::resetHeld();
    setClock({});
    resetRunPortMappings();
    removeRegistryFile();

    resetGlobals(); // after the locale: it detects the decimal separator
    resetHostHooks();
    resetParams();
    resetReceiver();
    resetScopeLog();
}

} // namespace

ProgramStateGuard::ProgramStateGuard() {
    resetProgramState();
}

ProgramStateGuard::~ProgramStateGuard() {
    resetSystemLocale();
    resetProgramState();
}
