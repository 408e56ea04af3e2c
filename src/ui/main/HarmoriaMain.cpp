// The desktop program.
#include "ui/CHarmoriaApp.h"

int main(int argc, char** argv) {
    CHarmoriaApp app;
    return app.Run(argc, argv);
}
