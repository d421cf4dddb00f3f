#pragma once

#include <QString>

// How this copy of the program came onto the computer, which the program settings tell.
namespace installation {

// The folder a portable copy runs from: an installed build that no installer put there (on
// Windows, one without the installer's uninstaller in the folder above its own). Empty for a
// copy the installer put there, for a run from the source tree, and where the system's packages
// install the program.
QString portable_folder();

}  // namespace installation
