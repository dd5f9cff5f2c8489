// A started configuration store for the fuzz targets: a scratch simulated disk with a small
// configuration file, Init done with a do-nothing lockdown facade, and log lines dropped.
#pragma once

class OrvelConfiguration;

// Sets everything up on the first call; returns the process's store.
OrvelConfiguration& StartedConfiguration();
