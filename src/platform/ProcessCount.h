#pragma once
#include <QString>
#include <QtGlobal>

// How many running processes have an executable matching ExeName: the file-name part of
// the executable path equals ExeName, or else the whole path does; letter case ignored.
// The calling process counts too. 0 when the process list cannot be read, which callers
// treat as "not the only instance".
qint32 ProcessCount(const QString& ExeName);
