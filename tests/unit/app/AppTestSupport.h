#pragma once
#include <QByteArray>
#include <QString>

#include "app/ResourceStrings.h"
#include "app/Settings.h"
#include "link/ProcessValues.h"
#include "log/RichEditCtrl.h"

// Puts the process-wide state back to what a fresh program has.
inline void ResetProcessState()
{
    G().Reset();
    Settings().Reset();
    ResourceStrings().Reset();
    ShowStream = true;
}

QByteArray ReadAll(const QString& path);
bool WriteAll(const QString& path, const QByteArray& bytes);
