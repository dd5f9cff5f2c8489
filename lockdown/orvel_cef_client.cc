#include "lockdown/orvel_cef_client.h"

OrvelCefClient::OrvelCefClient() = default;

// root_cache_dir's own destructor deletes the folder and its content.
OrvelCefClient::~OrvelCefClient() = default;

