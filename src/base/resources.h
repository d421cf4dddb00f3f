#pragma once

#include <QString>
#include <QStringList>

// How the program runs: from its source tree (a build folder anywhere, or any folder inside
// the source tree) or as an installed copy.
enum class RunMode { SourceTree, Installed };

// `executable_dir` is the resolved folder of the executable, `source_root` the tree that
// the program was built from. A folder holding a CMakeCache.txt is a build folder.
RunMode detect_run_mode(const QString& executable_dir, const QString& source_root);
RunMode run_mode();
bool is_installed_build();

// The executable's folder with links resolved.
QString executable_dir();
// The base folder of shipped files: the source root, or for the installed build its data
// folder when it has one, else the executable's folder.
QString data_base_dir();
// The base folder joined with the parts; the file may not exist.
QString resource_path(const QStringList& parts);
// Where older versions kept config.json: the executable's folder, or the source root.
QString legacy_config_dir();
