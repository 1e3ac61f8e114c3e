#pragma once
#include "gw/GwModule.h"

// The modules of vekio-gw: each one a device core on its line or connection. Until
// the cores that run side by side in one process (and answer each request with a
// ticket) are in place, a module made here reports every request as not sent, so
// the gateway publishes it as offline and answers its commands "timed out".
class TCoreModuleFactory : public IGwModuleFactory {
public:
    std::unique_ptr<IGwModule> Create(const TGwModuleConfig& config, const TGwShape& shape, QString& error) override;
};
