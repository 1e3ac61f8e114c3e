#pragma once
#include <QString>

// Where the build put its programs (vekio-sim, vekio-cli), for tests that start them.
QString BuildDir();
QString SourceDir();
// Path of a program built by this project, e.g. ProgramPath("vekio-sim").
QString ProgramPath(const QString& name);
