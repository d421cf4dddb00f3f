#include <QCoreApplication>

#include "app/application.h"
#include "app/diagnostics.h"

// Runs as the application object is made, so the diagnostics need no place in the start-up.
Q_COREAPP_STARTUP_FUNCTION(schedule_diagnostics)

int main(int argc, char* argv[]) {
    return app::main(argc, argv);
}
