#include "localdb/ShellInputs.h"

#include <utility>

namespace LocalDbShell {

namespace {
Inputs& Installed() {
    static Inputs inputs;
    return inputs;
}
} // namespace

void SetInputs(Inputs inputs) {
    Installed() = std::move(inputs);
}

const Inputs& GetInputs() {
    return Installed();
}

} // namespace LocalDbShell
